// The matcher follows a path step by step; `XPath::match` of the whole path is its oracle
// at every step, down and back up, also for patterns longer than one word of positions.

#include "util/xml/PathMatcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace qern::util::xml {
namespace {

// Drives an `XPath` and a `PathMatcher` through the same moves and compares all their results
// after each one. A handle given to `result` is the index of the pattern in `patterns_`, because
// the constructor adds the patterns in that order; adding them in another order would compare
// results of different patterns.
class Walk {
public:
    explicit Walk(const std::vector<std::string>& patterns) {
        for (const std::string& text : patterns)
            patterns_.push_back(std::make_unique<XPath>(text));
        for (const auto& pattern : patterns_)
            matcher_.add(*pattern);
    }

    void start(const XPath& open) {
        path_ = open;
        matcher_.start(open);
        check();
    }
    void push(const std::string& name, std::int32_t position, std::int32_t kind) {
        path_.push(name, position, kind);
        // The matcher gets the step as the path stored it, so both sides work from the same name,
        // position and kind.
        matcher_.push(path_[path_.size() - 1]);
        check();
    }
    void pop() {
        path_.pop();
        matcher_.pop();
        check();
    }
    std::size_t depth() const { return path_.size(); }

private:
    // `ASSERT_EQ` needs a function returning void and leaves only this one. The caller goes on
    // after a mismatch, so a long walk has to ask for a fatal failure itself.
    void check() {
        for (std::size_t h = 0; h < patterns_.size(); ++h) {
            ASSERT_EQ(matcher_.result(h), patterns_[h]->match(path_))
                << "pattern " << h << " at depth " << path_.size();
        }
    }

    std::vector<std::unique_ptr<XPath>> patterns_;
    PathMatcher matcher_;
    XPath path_;
};

TEST(PathMatcherTest, GivesWhatMatchGivesAlongAPath) {
    // The long patterns have more than 64 steps, for example 66 in `longSteps`, so one 64-bit word
    // cannot hold a bit for each of their positions.
    const std::string longGaps(70, '/');
    std::string longSteps;
    for (int i = 0; i < 66; ++i)
        longSteps += "/A";
    Walk walk({"/", "/A", "/A//", "//B", "/A//C", "//A//", "/A/B[2]", "/A[1]/B/@id", "//@id",
               "A[0]", "/A/@id/B", longGaps, longGaps + "C", "/A" + longGaps + "B//", longSteps,
               longSteps + "//", "//" + longSteps.substr(1)});
    walk.start(XPath());
    walk.push("A", 1, XPathStep::kElement);
    walk.push("id", -1, XPathStep::kAttribute);
    walk.pop();
    walk.push("B", 1, XPathStep::kElement);
    walk.push("C", 1, XPathStep::kElement);
    walk.pop();
    walk.pop();
    walk.push("B", 2, XPathStep::kElement);
    walk.push("id", -1, XPathStep::kAttribute);
    walk.pop();
    walk.push("X", 1, XPathStep::kElement);
    walk.push("C", 3, XPathStep::kElement);
    // The path is four steps deep here, /A/B[2]/X/C[3], so the fifth pop meets the empty path.
    for (int i = 0; i < 5; ++i)
        walk.pop();
    walk.push("B", 1, XPathStep::kElement);
    // Below the B, the pattern of a gap and 66 A steps first matches in full at the 66th A, and
    // still does at the 70th with a longer gap. The B and C that follow lie below that match.
    for (int i = 0; i < 70; ++i)
        walk.push("A", 1, XPathStep::kElement);
    walk.push("B", 1, XPathStep::kElement);
    walk.push("C", 1, XPathStep::kElement);
}

TEST(PathMatcherTest, GivesWhatMatchGivesOnRandomPatternsAndWalks) {
    static const char* const kPatternSteps[] = {"A", "B", "A[1]", "B[2]", "", "", "@id", "C"};
    static const char* const kNames[] = {"A", "B", "C"};
    // The fixed seed makes a failing round come up again in the next run with the same standard
    // library.
    std::mt19937 random(7);
    const auto below = [&random](int n) {
        return std::uniform_int_distribution<int>(0, n - 1)(random);
    };
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::string> patterns;
        for (int p = 0; p < 6; ++p) {
            std::string text;
            // Only the first pattern may grow long, up to 89 steps; the other five have at most 7.
            // Two of the eight step texts are empty and give gaps.
            const int steps = below(p == 0 ? 90 : 8);
            for (int s = 0; s < steps; ++s)
                text += std::string("/") + kPatternSteps[below(8)];
            patterns.push_back(text.empty() ? "/" : text);
        }
        Walk walk(patterns);
        XPath open;
        // The matcher may start up to three elements deep, so `start` must bring it to the state
        // that single pushes would have reached.
        for (int i = below(4); i > 0; --i)
            open.push(kNames[below(3)], below(3) + 1, XPathStep::kElement);
        walk.start(open);
        for (int move = 0; move < 120 && !::testing::Test::HasFatalFailure(); ++move) {
            const int choice = below(10);
            // About three moves in ten go up and six go down, so 120 moves end some 36 levels deep
            // on average. At the empty path a choice below 3 pushes an element instead.
            if (choice < 3 && walk.depth() > 0) {
                walk.pop();
            } else if (choice == 3) {
                walk.push("id", -1, XPathStep::kAttribute);
                walk.pop();
            } else {
                walk.push(kNames[below(3)], below(3) + 1, XPathStep::kElement);
            }
        }
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(PathMatcherTest, PopAtTheDocumentStaysThere) {
    Walk walk({"/", "//A", "/A"});
    walk.start(XPath());
    // The pop must leave both sides at the document, or the next push would be compared at
    // different depths.
    walk.pop();
    walk.push("A", 1, XPathStep::kElement);
}

}  // namespace
}  // namespace qern::util::xml
