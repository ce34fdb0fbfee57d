/*
 * Turns path texts into steps and decides whether a place in a document fits a pattern. The
 * constructor cuts the text at its slashes and hands the tokens to `parseStep`; `match` then walks
 * pattern and place side by side and turns to the table of `matchGaps` at the first gap. `size_`,
 * not the length of `steps_`, says how many steps count, since popped steps stay in the vector for
 * reuse; code that reads `steps_` has to stop there.
 */
#include "util/xml/XPath.h"

#include "util/Lexical.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace qern::util::xml {

namespace {

// A position of up to nine digits needs no general conversion; everything else gets it,
// with its failures.
std::int32_t parsePosition(const std::string& text, std::size_t begin, std::size_t end) {
    // Nine digits reach at most 999,999,999, which fits 32 bits, so the sum can't overflow. "12"
    // runs 1, then 1 * 10 + 2 = 12; an empty text, a sign or another character falls through to
    // `fromString`.
    if (end > begin && end - begin <= 9) {
        std::int32_t value = 0;
        std::size_t at = begin;
        for (; at < end && text[at] >= '0' && text[at] <= '9'; ++at)
            value = value * 10 + (text[at] - '0');
        if (at == end) return value;
    }
    return fromString<std::int32_t>(text.substr(begin, end - begin));
}

// The token is text[begin, end).
void parseStep(const std::string& text, std::size_t begin, std::size_t end, XPathStep& step) {
    if (begin == end) {
        step.kind = XPathStep::kGap;
        return;
    }
    // Tested before the bracket, so an attribute gets no position: "@id[2]" is named "id[2]".
    if (text[begin] == '@') {
        step.name.assign(text, begin + 1, end - begin - 1);
        step.kind = XPathStep::kAttribute;
        return;
    }
    const std::size_t found = text.find('[', begin);
    // `find` runs on past the token: for the first step of "A/B[2]" it meets the bracket of B,
    // which only the comparison with `end` rules out.
    const std::size_t open = found < end ? found : std::string::npos;
    std::size_t close = std::string::npos;
    if (open != std::string::npos) {
        const std::size_t bracket = text.find(']', open + 1);
        if (bracket < end) close = bracket;
    }
    if (close == std::string::npos) {
        step.name.assign(text, begin, end - begin);
        return;
    }
    step.name.assign(text, begin, open - begin);
    step.position = parsePosition(text, open + 1, close);
}

// Relies on the numeric order None < Below < Full. "//A" matches /A/B/A as Below through the first
// A and as Full through the last, and Full has to win.
MatchResult best(MatchResult a, MatchResult b) {
    return static_cast<int>(a) >= static_cast<int>(b) ? a : b;
}

}  // namespace

XPath::XPath(const std::string& text) {
    if (text == "/") return;
    steps_.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '/')) + 1);
    std::size_t begin = 0;
    bool first = true;
    while (begin <= text.size()) {
        const std::size_t slash = text.find('/', begin);
        if (slash == std::string::npos) {
            // A trailing slash leaves `begin` at the end of the text and adds no step: "/A/" is
            // the same path as "/A".
            if (begin < text.size()) parseStep(text, begin, text.size(), steps_.emplace_back());
            break;
        }
        // The empty token before a leading slash makes the text absolute; it is no step.
        if (!(first && slash == 0)) parseStep(text, begin, slash, steps_.emplace_back());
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
        // The place ends before the pattern does, which is no match even if only a gap is left;
        // `matchGaps` keeps the same rule in the last cell of its rows.
        if (j >= m) return MatchResult::None;
        const XPathStep& p = steps_[i];
        const XPathStep& q = concrete.steps_[j];
        if (p.kind == XPathStep::kGap || q.kind == XPathStep::kGap) break;
        if (!p.matches(q)) return MatchResult::None;
        ++i;
        ++j;
    }
    return matchGaps(concrete, i, j);
}

MatchResult XPath::matchGaps(const XPath& concrete, std::size_t i0, std::size_t j0) const {
    // Every gap branches three ways, so that following the rules by recursion would try
    // exponentially many ways, and a path of many gaps would go as deep as it is long.
    // Each place (i, j) depends only on (i, j+1), (i+1, j+1) and (i+1, j): the places are
    // filled from the ends backwards, one pattern step a row, two rows at a time.
    const std::size_t n = size_;
    const std::size_t m = concrete.size_;
    const std::size_t width = m - j0 + 1;
    std::vector<MatchResult> rows(2 * width);
    MatchResult* next = rows.data();
    MatchResult* row = rows.data() + width;
    for (std::size_t j = j0; j <= m; ++j)
        next[j - j0] = j == m ? MatchResult::Full : MatchResult::Below;
    // "/A//C" against /A/B/C arrives with i0 = j0 = 1. Past the pattern the row is Below, Below,
    // Full; C turns it into None, Full, None; the gap turns that into Full, Full, None, and the
    // first cell is the answer.
    for (std::size_t i = n; i-- > i0;) {
        const XPathStep& p = steps_[i];
        row[m - j0] = MatchResult::None;
        // Right to left, because a gap reads `row[at + 1]`, which this row must have filled
        // already.
        for (std::size_t j = m; j-- > j0;) {
            const std::size_t at = j - j0;
            const XPathStep& q = concrete.steps_[j];
            if (p.kind == XPathStep::kGap) {
                // The gap takes this step and goes on, takes it and ends, or stands for no step at
                // all.
                row[at] = best(best(row[at + 1], next[at + 1]), next[at]);
            } else if (q.kind == XPathStep::kGap) {
                row[at] = best(best(next[at], next[at + 1]), row[at + 1]);
            } else {
                row[at] = p.matches(q) ? next[at + 1] : MatchResult::None;
            }
        }
        std::swap(row, next);
    }
    return next[0];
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
    // A reused step may still hold the number of an earlier name.
    step.nameId = 0;
}

bool XPath::operator==(const XPath& other) const {
    return size_ == other.size_ &&
           std::equal(steps_.begin(), steps_.begin() + static_cast<std::ptrdiff_t>(size_),
                      other.steps_.begin());
}

}  // namespace qern::util::xml
