#pragma once

#include "util/xml/XPath.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qern::util::xml {

/// Matches a fixed set of patterns against a concrete path that grows and shrinks by one
/// step at a time, as the reader's does, with the results of `XPath::match`. For every open
/// level it keeps, per pattern, the set of pattern positions that the path down to there
/// reaches, so that a step costs time in proportion to the patterns' lengths whatever the
/// depth, and nothing recurses. A pattern that can match nothing at or below a level is not
/// looked at again until the path is back above that level.
class PathMatcher {
public:
    /// Adds a pattern, which must stay alive and unchanged for as long as the matcher is
    /// used; returns its handle, counting from 0. Every pattern is added before `start`.
    std::size_t add(const XPath& pattern);
    /// Forgets every pattern, keeping the storage, so that the next read's matcher
    /// allocates nothing once the depth has been seen.
    void clear();
    /// Stands at the document itself, then follows the steps of `open`: a read that continues
    /// an earlier one begins with elements open.
    void start(const XPath& open);
    /// One step down, to an element or an attribute; a concrete step is never a gap.
    void push(const XPathStep& step) {
        if (!patterns_.empty()) descend(step);
    }
    /// Back up by the last step pushed; nothing at the document itself.
    void pop() {
        if (!patterns_.empty()) ascend();
    }
    /// What `XPath::match` gives for the pattern of `handle` against the path pushed so far.
    MatchResult result(std::size_t handle) const { return results_[handle]; }

private:
    struct Pattern {
        const XPath* path;
        std::size_t size;
        /// A set of positions has one bit for each of 0 ... size, in this many words. Most
        /// patterns need one, which their entries hold themselves.
        std::size_t words;
        /// Where the pattern's set of gap steps begins in `gapSets_`; its first word, and
        /// the bit of the end in a pattern of one word.
        std::size_t gapsAt;
        std::uint64_t gaps;
        std::uint64_t end;
        bool hasGap;
    };
    /// A pattern that may still match at or below a level.
    struct Entry {
        std::uint32_t pattern;
        /// Where the positions of a pattern of several words begin in `words_`.
        std::uint32_t wordsAt;
        /// The positions reached, of a pattern of one word.
        std::uint64_t reached;
        MatchResult result;
        /// Some position short of the pattern's end is reached.
        bool open;
        /// The end is reached, also through gaps that stand for nothing: every place
        /// below lies inside a match.
        bool endReached;
        /// The end was reached above this level.
        bool below;
    };
    struct Level {
        std::size_t entries;
        std::size_t words;
    };

    void descend(const XPathStep& step);
    void ascend();
    void settle(std::size_t pattern, std::uint64_t reached, bool below);
    void settleWords(std::size_t pattern, std::size_t wordsAt, bool below);
    void keep(std::size_t pattern, MatchResult result, bool open, bool endReached, bool below,
              std::uint64_t reached, std::size_t wordsAt);

    std::vector<Pattern> patterns_;
    std::vector<std::uint64_t> gapSets_;
    /// The entries and position sets of every open level, the innermost last.
    std::vector<Entry> entries_;
    std::vector<std::uint64_t> words_;
    std::vector<Level> levels_;
    std::vector<MatchResult> results_;
};

}  // namespace qern::util::xml
