#pragma once

#include "util/xml/PathMatcher.h"
#include "util/xml/XPath.h"

#include <cstddef>

namespace qern::util::xml {

/// A pattern that a read compares with the place where it stands, at every element.
class FollowedPath {
public:
    /// The pattern must keep its place in memory for as long as `matcher` is used.
    FollowedPath(const XPath& pattern, PathMatcher& matcher)
        : pattern_(&pattern), handle_(follow(pattern, matcher)) {}

    /// Adds `pattern` to `matcher` when the matcher is to follow it, and gives its handle
    /// there; `kCompared` otherwise. A pattern without gaps can stand only for the path
    /// down to its own length, so it is compared with the current path step by step: for
    /// the few short paths of nearly every read that costs less than keeping sets of
    /// positions. Those sets serve the patterns with gaps, and long ones, whose comparison
    /// would grow with the depth.
    static std::size_t follow(const XPath& pattern, PathMatcher& matcher) {
        return pattern.hasGap() || pattern.size() > kComparedSteps ? matcher.add(pattern)
                                                                   : kCompared;
    }

    /// Whether the pattern names the place `here`, which `matcher` has followed.
    bool isAt(const PathMatcher& matcher, const XPath& here) const {
        if (handle_ != kCompared) return matcher.result(handle_) == MatchResult::Full;
        return pattern_->matchesExactly(here);
    }
    /// The handle in the matcher; `kCompared` for a pattern compared step by step.
    std::size_t handle() const { return handle_; }

    static constexpr std::size_t kCompared = static_cast<std::size_t>(-1);

private:
    static constexpr std::size_t kComparedSteps = 16;

    const XPath* pattern_;
    std::size_t handle_;
};

}  // namespace qern::util::xml
