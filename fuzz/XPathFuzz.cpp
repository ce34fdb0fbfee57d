// Path texts parsed and matched. The pattern is matched against the concrete path that
// the reader would build for the place it names, and against a concrete path made from
// the rest of the bytes, where a plain recursive reading of the matching rules is the
// oracle; the reader's step-by-step matcher, walking that path down and back up, must
// give what the oracle gives for every place on the way.

#include "FuzzSupport.h"

#include "util/xml/PathMatcher.h"
#include "util/xml/XPath.h"

#include <boost/lexical_cast.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using qern::util::xml::MatchResult;
using qern::util::xml::XPath;
using qern::util::xml::XPathStep;

MatchResult best(MatchResult a, MatchResult b) {
    return static_cast<int>(a) >= static_cast<int>(b) ? a : b;
}

// The rules as written, memoised so that patterns full of gaps stay cheap here.
class ReferenceMatcher {
public:
    ReferenceMatcher(const XPath& pattern, const XPath& concrete) : p_(pattern), q_(concrete) {}

    MatchResult match(std::size_t i, std::size_t j) {
        const auto key = std::make_pair(i, j);
        const auto known = memo_.find(key);
        if (known != memo_.end()) return known->second;
        const MatchResult result = compute(i, j);
        memo_[key] = result;
        return result;
    }

private:
    MatchResult compute(std::size_t i, std::size_t j) {
        const std::size_t n = p_.size();
        const std::size_t m = q_.size();
        if (i == n && j == m) return MatchResult::Full;
        if (i == n) return MatchResult::Below;
        if (j >= m) return MatchResult::None;
        if (p_[i].kind == XPathStep::kGap) {
            return best(best(match(i, j + 1), match(i + 1, j + 1)), match(i + 1, j));
        }
        if (q_[j].kind == XPathStep::kGap) {
            return best(best(match(i + 1, j), match(i + 1, j + 1)), match(i, j + 1));
        }
        if (p_[i].position != -1 && q_[j].position != -1 && p_[i].position != q_[j].position) {
            return MatchResult::None;
        }
        if (p_[i].name != q_[j].name || p_[i].kind != q_[j].kind) return MatchResult::None;
        return match(i + 1, j + 1);
    }

    const XPath& p_;
    const XPath& q_;
    std::map<std::pair<std::size_t, std::size_t>, MatchResult> memo_;
};

// The place the pattern names, as the reader's concrete path: any position becomes the
// first, a gap inside stands for nothing, a trailing gap for one element.
XPath placeNamedBy(const XPath& pattern) {
    XPath place;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const XPathStep& step = pattern[i];
        if (step.kind == XPathStep::kGap) {
            if (i + 1 == pattern.size()) place.push("x", 1, XPathStep::kElement);
            continue;
        }
        place.push(step.name, step.position == -1 ? 1 : step.position, step.kind);
    }
    return place;
}

// The matcher down the concrete path's steps other than gaps, which a reader's path never
// holds, and back up again. `XPath::match`, which the reference vouches for, is the oracle
// on the way down, as long as asking it at every place stays cheap.
void walkMatcher(const XPath& pattern, const XPath& concrete) {
    qern::util::xml::PathMatcher matcher;
    const std::size_t handle = matcher.add(pattern);
    XPath place;
    matcher.start(place);
    const std::uint64_t length = concrete.size();
    const bool everyPlace = pattern.size() * length * length <= (std::uint64_t{1} << 20);
    std::vector<MatchResult> onTheWay{matcher.result(handle)};
    QERN_FUZZ_CHECK(onTheWay.back() == pattern.match(place));
    for (std::size_t j = 0; j < concrete.size(); ++j) {
        if (concrete[j].kind == XPathStep::kGap) continue;
        place.push(concrete[j].name, concrete[j].position, concrete[j].kind);
        matcher.push(place[place.size() - 1]);
        onTheWay.push_back(matcher.result(handle));
        if (everyPlace) QERN_FUZZ_CHECK(onTheWay.back() == pattern.match(place));
    }
    QERN_FUZZ_CHECK(onTheWay.back() == pattern.match(place));
    while (onTheWay.size() > 1) {
        matcher.pop();
        onTheWay.pop_back();
        QERN_FUZZ_CHECK(matcher.result(handle) == onTheWay.back());
    }
}

// Steps from bytes: a kind, a position and a short name each.
XPath concreteFrom(qern::fuzz::FuzzInput& input) {
    XPath path;
    while (!input.empty()) {
        const std::uint8_t choice = input.byte();
        const std::int32_t kind = choice % 3;
        const std::int32_t position = kind == XPathStep::kElement ? (choice >> 2) % 4 : -1;
        path.push(input.text(3), position == 0 ? -1 : position, kind);
    }
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    qern::fuzz::FuzzInput input(data, size);
    const std::string text = input.textUntil('\n');
    XPath pattern;
    try {
        pattern = XPath(text);
    } catch (const boost::bad_lexical_cast&) {
        // A position that is not a 32-bit decimal is the one text the parser refuses.
        QERN_FUZZ_CHECK(text.find('[') != std::string::npos);
        return 0;
    }
    // A leading slash does not change the steps; a trailing one adds none.
    if (!text.empty() && text != "/" && text[0] != '/') {
        QERN_FUZZ_CHECK(XPath("/" + text) == pattern);
    }
    QERN_FUZZ_CHECK(pattern.concat(XPath()) == pattern);
    QERN_FUZZ_CHECK(XPath().concat(pattern) == pattern);

    const XPath place = placeNamedBy(pattern);
    QERN_FUZZ_CHECK(pattern.match(place) == MatchResult::Full);
    QERN_FUZZ_CHECK(pattern.matchesExactly(place));

    XPath concrete = concreteFrom(input);
    const MatchResult got = pattern.match(concrete);
    QERN_FUZZ_CHECK(got == ReferenceMatcher(pattern, concrete).match(0, 0));
    QERN_FUZZ_CHECK(pattern.matchesExactly(concrete) == (got == MatchResult::Full));
    // Pushing and popping, as the reader does per element, gives the path back.
    concrete.push("tmp", 1, XPathStep::kElement);
    concrete.pop();
    QERN_FUZZ_CHECK(pattern.match(concrete) == got);
    walkMatcher(pattern, concrete);
    return 0;
}
