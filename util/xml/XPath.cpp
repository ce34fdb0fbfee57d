#include "util/xml/XPath.h"

#include "util/Lexical.h"

#include <algorithm>
#include <vector>

namespace qern::util::xml {

namespace {

XPathStep parseStep(const std::string& token) {
    XPathStep step;
    if (token.empty()) {
        step.kind = XPathStep::kGap;
        return step;
    }
    if (token[0] == '@') {
        step.name = token.substr(1);
        step.kind = XPathStep::kAttribute;
        return step;
    }
    const std::size_t open = token.find('[');
    const std::size_t close = open == std::string::npos ? open : token.find(']', open + 1);
    if (close == std::string::npos) {
        step.name = token;
        return step;
    }
    step.name = token.substr(0, open);
    step.position = fromString<std::int32_t>(token.substr(open + 1, close - open - 1));
    return step;
}

MatchResult best(MatchResult a, MatchResult b) {
    return static_cast<int>(a) >= static_cast<int>(b) ? a : b;
}

}  // namespace

XPath::XPath(const std::string& text) {
    if (text == "/") return;
    std::size_t begin = 0;
    bool first = true;
    while (begin <= text.size()) {
        const std::size_t slash = text.find('/', begin);
        if (slash == std::string::npos) {
            if (begin < text.size()) steps_.push_back(parseStep(text.substr(begin)));
            break;
        }
        // The empty token before a leading slash makes the text absolute; it is no step.
        if (!(first && slash == 0)) steps_.push_back(parseStep(text.substr(begin, slash - begin)));
        first = false;
        begin = slash + 1;
    }
    size_ = steps_.size();
}

XPath XPath::concat(const XPath& child) const {
    XPath joined;
    joined.steps_.reserve(size_ + child.size_);
    joined.steps_.assign(steps_.begin(), steps_.begin() + static_cast<std::ptrdiff_t>(size_));
    joined.steps_.insert(joined.steps_.end(), child.steps_.begin(),
                         child.steps_.begin() + static_cast<std::ptrdiff_t>(child.size_));
    joined.size_ = joined.steps_.size();
    return joined;
}

MatchResult XPath::match(const XPath& concrete) const {
    return matchFrom(concrete, 0, 0);
}

bool XPath::matchesExactly(const XPath& concrete) const {
    return match(concrete) == MatchResult::Full;
}

MatchResult XPath::matchFrom(const XPath& concrete, std::size_t i, std::size_t j) const {
    const std::size_t n = size_;
    const std::size_t m = concrete.size_;
    for (;;) {
        if (i == n) return j == m ? MatchResult::Full : MatchResult::Below;
        if (j >= m) return MatchResult::None;
        const XPathStep& p = steps_[i];
        const XPathStep& q = concrete.steps_[j];
        if (p.kind == XPathStep::kGap || q.kind == XPathStep::kGap) {
            // Every gap branches three ways, so that a pattern with many of them would try
            // exponentially many ways; each place (i, j) is tried once instead.
            std::vector<signed char> tried((n + 1) * (m + 1), -1);
            return matchGaps(concrete, i, j, tried);
        }
        if (p.position != XPathStep::kAnyPosition && q.position != XPathStep::kAnyPosition &&
            p.position != q.position) {
            return MatchResult::None;
        }
        if (p.kind != q.kind || p.name != q.name) return MatchResult::None;
        ++i;
        ++j;
    }
}

MatchResult XPath::matchGaps(const XPath& concrete, std::size_t i, std::size_t j,
                             std::vector<signed char>& tried) const {
    const std::size_t n = size_;
    const std::size_t m = concrete.size_;
    for (;;) {
        if (i == n) return j == m ? MatchResult::Full : MatchResult::Below;
        if (j >= m) return MatchResult::None;
        const XPathStep& p = steps_[i];
        const XPathStep& q = concrete.steps_[j];
        if (p.kind == XPathStep::kGap || q.kind == XPathStep::kGap) {
            const std::size_t place = i * (m + 1) + j;
            if (tried[place] < 0) {
                tried[place] = static_cast<signed char>(branchAtGap(concrete, i, j, tried));
            }
            return static_cast<MatchResult>(tried[place]);
        }
        if (p.position != XPathStep::kAnyPosition && q.position != XPathStep::kAnyPosition &&
            p.position != q.position) {
            return MatchResult::None;
        }
        if (p.kind != q.kind || p.name != q.name) return MatchResult::None;
        ++i;
        ++j;
    }
}

MatchResult XPath::branchAtGap(const XPath& concrete, std::size_t i, std::size_t j,
                               std::vector<signed char>& tried) const {
    // The pattern's gap stays or ends; the other side's gap likewise, in the rules' order.
    const bool patternGap = steps_[i].kind == XPathStep::kGap;
    const std::size_t ways[3][2] = {{patternGap ? i : i + 1, patternGap ? j + 1 : j},
                                    {i + 1, j + 1},
                                    {patternGap ? i + 1 : i, patternGap ? j : j + 1}};
    MatchResult result = MatchResult::None;
    for (const auto& way : ways) {
        result = best(result, matchGaps(concrete, way[0], way[1], tried));
        if (result == MatchResult::Full) break;
    }
    return result;
}

void XPath::push(const std::string& name, std::int32_t position, std::int32_t kind) {
    push(name.data(), name.size(), position, kind);
}

void XPath::push(const char* name, std::size_t nameLength, std::int32_t position,
                 std::int32_t kind) {
    if (size_ == steps_.size()) steps_.emplace_back();
    XPathStep& step = steps_[size_++];
    step.name.assign(name, nameLength);
    step.position = position;
    step.kind = kind;
}

void XPath::pop() {
    if (size_ > 0) --size_;
}

bool XPath::operator==(const XPath& other) const {
    return size_ == other.size_ &&
           std::equal(steps_.begin(), steps_.begin() + static_cast<std::ptrdiff_t>(size_),
                      other.steps_.begin());
}

}  // namespace qern::util::xml
