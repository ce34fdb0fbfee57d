#include "util/xml/XPath.h"

#include "util/Lexical.h"

#include <algorithm>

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

bool XPath::hasGap() const {
    return std::any_of(steps_.begin(), steps_.begin() + static_cast<std::ptrdiff_t>(size_),
                       [](const XPathStep& step) { return step.kind == XPathStep::kGap; });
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
        if (p.kind == XPathStep::kGap) {
            MatchResult result = matchFrom(concrete, i, j + 1);
            if (result == MatchResult::Full) return result;
            result = best(result, matchFrom(concrete, i + 1, j + 1));
            if (result == MatchResult::Full) return result;
            return best(result, matchFrom(concrete, i + 1, j));
        }
        if (q.kind == XPathStep::kGap) {
            MatchResult result = matchFrom(concrete, i + 1, j);
            if (result == MatchResult::Full) return result;
            result = best(result, matchFrom(concrete, i + 1, j + 1));
            if (result == MatchResult::Full) return result;
            return best(result, matchFrom(concrete, i, j + 1));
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
