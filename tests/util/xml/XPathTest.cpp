/*
 * Checks how a path text is split into steps, how a pattern answers for a place, and how paths are
 * joined, lengthened and shortened. Patterns and places are both `XPath` objects, so the tables
 * write both as text and rely on the parsing checked first. A match has three outcomes: the
 * pattern ends at the place itself, it ends at an ancestor of the place, or it does not fit. The
 * last tests compare built paths with parsed ones.
 */
#include "util/xml/XPath.h"

#include <gtest/gtest.h>
#include <boost/lexical_cast.hpp>

#include <vector>

namespace qern::util::xml {
namespace {

// Copies the steps into a vector, so that one comparison covers their number, order, names,
// positions and kinds.
std::vector<XPathStep> stepsOf(const XPath& path) {
    std::vector<XPathStep> steps;
    for (std::size_t i = 0; i < path.size(); ++i)
        steps.push_back(path[i]);
    return steps;
}

constexpr std::int32_t E = XPathStep::kElement;
constexpr std::int32_t A = XPathStep::kAttribute;
constexpr std::int32_t G = XPathStep::kGap;

TEST(XPathTest, ParsesStepsOfEveryKind) {
    // A position of -1 stands for none given. The slash in front is optional, and a single one at
    // the end adds no step, while an empty step between two slashes becomes a gap. Brackets count
    // only when closed: "A[1" stays a name, and text after the closing bracket is dropped. An
    // attribute keeps its brackets as part of the name.
    const struct {
        const char* text;
        std::vector<XPathStep> want;
    } cases[] = {
        {"/", {}},
        {"", {}},
        {"/A[1]/B[2]/@id", {{"A", 1, E}, {"B", 2, E}, {"id", -1, A}}},
        {"A[1]/B", {{"A", 1, E}, {"B", -1, E}}},
        {"/A[1]/B", {{"A", 1, E}, {"B", -1, E}}},
        {"A[0]", {{"A", 0, E}}},
        {"A[-1]", {{"A", -1, E}}},
        {"A[+3]", {{"A", 3, E}}},
        {"A[1", {{"A[1", -1, E}}},
        {"/A[1]xyz", {{"A", 1, E}}},
        {"@id[1]", {{"id[1]", -1, A}}},
        {"//B", {{"", -1, G}, {"B", -1, E}}},
        {"/A//", {{"A", -1, E}, {"", -1, G}}},
        {"A/", {{"A", -1, E}}},
        {"A]x[2]", {{"A]x", 2, E}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(stepsOf(XPath(c.text)), c.want);
        EXPECT_EQ(XPath(c.text).isEmpty(), c.want.empty());
    }
}

TEST(XPathTest, BadPositionThrowsTheLexicalFailure) {
    // The text between the brackets must be a number as a whole, without blanks or other
    // characters. 2147483648 is one more than a signed 32-bit integer holds.
    for (const char* text : {"A[x]", "A[]", "/A[1]/B[ 2]", "A[2147483648]", "A[1x]"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(XPath{text}, boost::bad_lexical_cast);
    }
}

TEST(XPathTest, MatchesConcretePaths) {
    using M = MatchResult;
    // A pattern step without a position, or with -1, takes any position, while 0 fits no counted
    // element. A gap before another step may cover no step at all, so "/A//C" fits /A[1]/C[1]; a
    // gap at the end needs at least one, so "/A//" does not fit /A[1]. An attribute and an element
    // of the same name never fit each other.
    const struct {
        const char* pattern;
        const char* place;
        MatchResult want;
    } cases[] = {
        {"/", "/", M::Full},
        {"", "/A[1]", M::Below},
        {"//B", "/B[1]", M::Full},
        {"//B", "/A[1]/B[3]", M::Full},
        {"//B", "/A[1]/C[1]/B[1]", M::Full},
        {"//B", "/A[1]/B[1]/C[2]", M::Below},
        {"//B", "/A[1]/C[1]", M::None},
        {"/A//", "/A[1]", M::None},
        {"/A//", "/A[1]/X[1]", M::Full},
        {"/A//", "/A[1]/X[1]/Y[4]", M::Full},
        {"/A//C", "/A[1]/C[1]", M::Full},
        {"/R/A[2]", "/R[1]/A[1]", M::None},
        {"/R/A", "/R[1]/A[7]", M::Full},
        {"/R[1]/A[7]", "/R[1]/A[7]", M::Full},
        {"/R/A", "/R[1]", M::None},
        {"/R", "/R[1]/A[1]", M::Below},
        {"/R", "/S[1]", M::None},
        {"/r", "/R[1]", M::None},
        {"A[0]", "/A[1]", M::None},
        {"A[-1]", "/A[5]", M::Full},
        {"/A/@id", "/A[1]/@id", M::Full},
        {"/A/@id", "/A[1]/@ref", M::None},
        {"/A/@id", "/A[1]/id[1]", M::None},
        {"/A/id", "/A[1]/@id", M::None},
        {"/A/@id/B", "/A[1]/@id", M::None},
        {"/A", "/A[1]/@id", M::Below},
        {"//@id", "/A[1]/B[2]/@id", M::Full},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " against " + c.place);
        EXPECT_EQ(XPath(c.pattern).match(XPath(c.place)), c.want);
        // `matchesExactly` must be false for `Below` as well as for `None`.
        EXPECT_EQ(XPath(c.pattern).matchesExactly(XPath(c.place)), c.want == M::Full);
    }
}

TEST(XPathTest, PathsOfManyGapsMatchWithoutRecursing) {
    using M = MatchResult;
    // A matcher that called itself once per gap would go tens of thousands of calls deep here. The
    // last two rows put the gaps into the place, where a gap can stand for a step of the pattern.
    const std::string gaps(50000, '/');
    const struct {
        std::string pattern;
        std::string place;
        MatchResult want;
    } cases[] = {
        {gaps, "/A[1]/B[2]", M::Full},
        {gaps, "/", M::None},
        {gaps + "B", "/A[1]/B[2]", M::Full},
        {gaps + "B", "/A[1]/B[2]/C[1]", M::Below},
        {gaps + "C", "/A[1]/B[2]", M::None},
        {"/A" + gaps + "B", "/A[1]/X[1]/B[1]", M::Full},
        {"/A", gaps, M::Full},
        {"/A/B", "/A" + gaps, M::Full},
    };
    for (const auto& c : cases) {
        // The texts run to 50000 characters, so the trace shows only their beginnings.
        SCOPED_TRACE(c.pattern.substr(0, 8) + "... against " + c.place.substr(0, 16));
        EXPECT_EQ(XPath(c.pattern).match(XPath(c.place)), c.want);
    }
}

TEST(XPathTest, ConcatJoinsAbsoluteAndRelativeChildrenAlike) {
    const XPath parent("/Q[1]/F");
    EXPECT_EQ(parent.concat(XPath("Text")), XPath("/Q[1]/F/Text"));
    EXPECT_EQ(parent.concat(XPath("/Text")), XPath("/Q[1]/F/Text"));
    // The empty path changes nothing on either side of a join.
    EXPECT_EQ(parent.concat(XPath("/")), parent);
    EXPECT_EQ(XPath("/").concat(parent), parent);
}

TEST(XPathTest, PushAndPopReuseStepsWithoutLeakingOldNames) {
    XPath path;
    path.push("Nutzdatenblock-mit-langem-Namen", 1, E);
    path.push("B", 2, E);
    path.pop();
    path.pop();
    EXPECT_TRUE(path.isEmpty());
    EXPECT_EQ(path, XPath("/"));
    // This step may take over the storage of the long first one. Equality and matching must see
    // only "C" at position 3 and nothing of the popped steps.
    path.push("C", 3, E);
    EXPECT_EQ(path, XPath("/C[3]"));
    EXPECT_EQ(XPath("/C").match(path), MatchResult::Full);
    path.pop();
    // This second pop meets an empty path, which must stay empty.
    path.pop();
    EXPECT_TRUE(path.isEmpty());
}

}  // namespace
}  // namespace qern::util::xml
