#include "util/xml/PathMatcher.h"

namespace qern::util::xml {

// Position i of a pattern is reached at a level when its first i steps can stand for the
// path down to there. A pattern is Full where its end is reached by taking a step, and
// Below everywhere under a level where its end was reached. A gap reached at a level stays
// reached below it, and may end after any step; a gap that stands for no step at all needs
// a step after it (the path used up while the pattern has steps is None, before any gap is
// looked at), so the positions that such gaps lead to count only for the steps below: that
// is why "/A//" is None for A itself.

namespace {

constexpr std::size_t kBits = 64;

std::uint64_t bit(std::size_t position) {
    return std::uint64_t{1} << (position % kBits);
}

bool holds(const std::uint64_t* set, std::size_t position) {
    return (set[position / kBits] & bit(position)) != 0;
}

// Adds what the reached gaps lead to without a step: every later gap of their run and the
// step after it. Adding the reached gaps to the set of all gaps carries through each run
// from its first reached gap to the step after it; the bits that the sum flips are those.
void passGaps(const std::uint64_t* gaps, std::uint64_t* set, std::size_t words) {
    std::uint64_t carry = 0;
    for (std::size_t k = 0; k < words; ++k) {
        const std::uint64_t seeds = set[k] & gaps[k];
        const std::uint64_t sum = gaps[k] + seeds;
        const std::uint64_t carried = sum + carry;
        carry = (sum < gaps[k] || carried < sum) ? 1 : 0;
        set[k] |= (carried ^ gaps[k]) | seeds;
    }
}

}  // namespace

std::size_t PathMatcher::add(const XPath& pattern) {
    const std::size_t size = pattern.size();
    Pattern made{&pattern, size, size / kBits + 1, gapSets_.size(), 0, 0, false};
    gapSets_.resize(gapSets_.size() + made.words, 0);
    for (std::size_t i = 0; i < size; ++i) {
        if (pattern[i].kind != XPathStep::kGap) continue;
        gapSets_[made.gapsAt + i / kBits] |= bit(i);
        made.hasGap = true;
    }
    made.gaps = gapSets_[made.gapsAt];
    made.end = made.words == 1 ? bit(size) : 0;
    patterns_.push_back(made);
    results_.push_back(MatchResult::None);
    return patterns_.size() - 1;
}

void PathMatcher::clear() {
    patterns_.clear();
    gapSets_.clear();
    results_.clear();
    entries_.clear();
    words_.clear();
    levels_.clear();
}

void PathMatcher::start(const XPath& open) {
    entries_.clear();
    words_.clear();
    levels_.assign(1, Level{0, 0});
    if (patterns_.empty()) return;
    for (std::size_t p = 0; p < patterns_.size(); ++p) {
        if (patterns_[p].words == 1) {
            settle(p, 1, false);
            continue;
        }
        const std::size_t at = words_.size();
        words_.resize(at + patterns_[p].words, 0);
        words_[at] = 1;
        settleWords(p, at, false);
    }
    for (std::size_t i = 0; i < open.size(); ++i)
        push(open[i]);
}

void PathMatcher::descend(const XPathStep& step) {
    const std::size_t begin = levels_.back().entries;
    const std::size_t end = entries_.size();
    levels_.push_back(Level{end, words_.size()});
    for (std::size_t e = begin; e < end; ++e) {
        const Entry entry = entries_[e];
        const bool below = entry.below || entry.endReached;
        if (!entry.open) {
            // Only the end was reached: everything further down lies inside a match.
            keep(entry.pattern, MatchResult::Below, false, false, true, 0, 0);
            continue;
        }
        const Pattern& pattern = patterns_[entry.pattern];
        const XPathStep* steps = &(*pattern.path)[0];
        if (pattern.words == 1) {
            // A gap stays reached and may also end with this step; a matching step advances.
            const std::uint64_t inGap = entry.reached & pattern.gaps;
            std::uint64_t taken = inGap;
            for (std::uint64_t candidates = entry.reached & ~pattern.gaps & ~pattern.end;
                 candidates != 0; candidates &= candidates - 1) {
                const auto position = static_cast<std::size_t>(__builtin_ctzll(candidates));
                if (steps[position].matches(step)) taken |= bit(position);
            }
            std::uint64_t next = inGap | (taken << 1);
            const bool full = (next & pattern.end) != 0;
            if (pattern.hasGap) passGaps(&pattern.gaps, &next, 1);
            const MatchResult result = full    ? MatchResult::Full
                                       : below ? MatchResult::Below
                                               : MatchResult::None;
            results_[entry.pattern] = result;
            const bool open = (next & ~pattern.end) != 0;
            const bool endReached = (next & pattern.end) != 0;
            // Nothing reached and nothing matched above: nothing further down matches.
            if (open || endReached || below) {
                entries_.push_back(Entry{entry.pattern, 0, next, result, open, endReached, below});
            }
            continue;
        }
        const std::size_t at = words_.size();
        words_.resize(at + pattern.words);
        const std::uint64_t* reached = words_.data() + entry.wordsAt;
        const std::uint64_t* gaps = gapSets_.data() + pattern.gapsAt;
        std::uint64_t* next = words_.data() + at;
        std::uint64_t carry = 0;
        for (std::size_t k = 0; k < pattern.words; ++k) {
            const std::uint64_t inGap = reached[k] & gaps[k];
            std::uint64_t taken = inGap;
            for (std::uint64_t candidates = reached[k] & ~gaps[k]; candidates != 0;
                 candidates &= candidates - 1) {
                const std::size_t position =
                    k * kBits + static_cast<std::size_t>(__builtin_ctzll(candidates));
                if (position < pattern.size && steps[position].matches(step)) {
                    taken |= bit(position);
                }
            }
            next[k] = inGap | (taken << 1) | carry;
            carry = taken >> (kBits - 1);
        }
        settleWords(entry.pattern, at, below);
    }
}

void PathMatcher::ascend() {
    if (levels_.size() <= 1) return;
    const Level top = levels_.back();
    levels_.pop_back();
    entries_.resize(top.entries);
    words_.resize(top.words);
    // Whatever is reachable at a level was reachable at the level above it, so the entries
    // of the level above give back every result that the step changed.
    for (std::size_t e = levels_.back().entries; e < entries_.size(); ++e) {
        results_[entries_[e].pattern] = entries_[e].result;
    }
}

void PathMatcher::settle(std::size_t p, std::uint64_t reached, bool below) {
    const Pattern& pattern = patterns_[p];
    const bool full = (reached & pattern.end) != 0;
    if (pattern.hasGap) passGaps(&pattern.gaps, &reached, 1);
    keep(p,
         full    ? MatchResult::Full
         : below ? MatchResult::Below
                 : MatchResult::None,
         (reached & ~pattern.end) != 0, (reached & pattern.end) != 0, below, reached, 0);
}

void PathMatcher::settleWords(std::size_t p, std::size_t wordsAt, bool below) {
    const Pattern& pattern = patterns_[p];
    std::uint64_t* reached = words_.data() + wordsAt;
    const bool full = holds(reached, pattern.size);
    if (pattern.hasGap) passGaps(gapSets_.data() + pattern.gapsAt, reached, pattern.words);
    bool open = false;
    for (std::size_t k = 0; k < pattern.words && !open; ++k) {
        const std::uint64_t shortOfEnd =
            k == pattern.size / kBits ? ~bit(pattern.size) : ~std::uint64_t{0};
        open = (reached[k] & shortOfEnd) != 0;
    }
    const bool endReached = holds(reached, pattern.size);
    if (!open) words_.resize(wordsAt);
    keep(p,
         full    ? MatchResult::Full
         : below ? MatchResult::Below
                 : MatchResult::None,
         open, endReached, below, 0, wordsAt);
}

void PathMatcher::keep(std::size_t p, MatchResult result, bool open, bool endReached, bool below,
                       std::uint64_t reached, std::size_t wordsAt) {
    results_[p] = result;
    // Nothing reached and nothing matched above: nothing at or below this level matches.
    if (!open && !endReached && !below) return;
    entries_.push_back(Entry{static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(wordsAt),
                             reached, result, open, endReached, below});
}

}  // namespace qern::util::xml
