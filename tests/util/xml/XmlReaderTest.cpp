/*
 * Reads XML texts from memory through XmlQuery trees and compares what comes back: raw spans,
 * resolved values, groups, prefixes and error results. A typical test adds child queries to a
 * root, keeps the handle that add() returns, calls readXml() directly or through read(), and asks
 * the result by that handle. The children of a query with a path of its own are asked on the
 * groups from subResults(), with the handles that query gave out. Spans are compared as bytes of
 * the document, values as ISO-8859-15 text. Limits, stop paths and a held state decide how far a
 * read goes, so several texts carry a fault behind the wanted part that shows whether the read
 * went on to it.
 */
#include "util/xml/XmlReader.h"

#include "tests/util/ExpectThrow.h"

#include <gtest/gtest.h>
#include <boost/lexical_cast.hpp>

#if defined(__unix__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace qern::util::xml {
namespace {

// Names the one place where payload() puts its header argument, with a position on each step. The
// steps are bare element names, though payload() declares a default namespace: paths are matched
// without regard to it.
const std::string kRecipient =
    "/Kovaro[1]/DatenTeil[1]/Nutzdatenblock[1]/NutzdatenHeader[1]/Empfaenger[1]";

std::string payload(const std::string& header, const std::string& body = "<Daten>x</Daten>") {
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\n"
           "<Kovaro xmlns=\"http://www.example.org/kovaro\">\n"
           "  <TransferHeader><Verfahren>Datenbereitstellung</Verfahren></TransferHeader>\n"
           "  <DatenTeil>\n"
           "    <Nutzdatenblock>\n"
           "      <NutzdatenHeader>" +
           header +
           "</NutzdatenHeader>\n"
           "      <Nutzdaten>" +
           body +
           "</Nutzdaten>\n"
           "    </Nutzdatenblock>\n"
           "  </DatenTeil>\n"
           "</Kovaro>\n";
}

// Reads without a stop path and without a held state, so each call starts at the beginning of the
// text. An empty expected name leaves the declared encoding unchecked.
XmlReadResult read(const std::string& text, const XmlQuery& root,
                   const std::string& expected = std::string()) {
    return readXml(text, root, "", nullptr, expected);
}

// Gives the first match as raw bytes, with entity references and child tags still in it. A query
// without a match gives "(none)", which keeps it apart from an empty element, whose span exists
// and has length 0.
std::string spanOf(const XmlReadResult& result, std::int32_t handle) {
    const char* start = nullptr;
    std::uint32_t length = 0;
    if (!result.fragment(handle, start, length)) return "(none)";
    return std::string(start, length);
}

// Gives the raw spans of all matches in the order the result lists them, which the tests expect to
// be document order. Use values() instead where references are to be resolved.
std::vector<std::string> spansOf(const XmlReadResult& result, std::int32_t handle) {
    std::vector<std::string> spans;
    for (const XmlFragment& f : result.fragments(handle))
        spans.emplace_back(f.start, f.length);
    return spans;
}

// The limit of 1 on both queries fits the single recipient in the payload. indexOf() finds a
// handle by the path it was added with, and the namespace is declared without a prefix, hence the
// empty string from prefixFor().
TEST(XmlReaderTest, ReadsTheRecipientOfAPayload) {
    const std::string text = payload("<Empfaenger id=\"F\">9198</Empfaenger>");
    XmlQuery root;
    const std::int32_t element = root.add(XmlQuery(kRecipient, 1));
    const std::int32_t id = root.add(XmlQuery(kRecipient + "/@id", 1));
    const XmlReadResult result = read(text, root, "ISO-8859-15");
    ASSERT_FALSE(result.hasError()) << result.errorText();
    EXPECT_TRUE(result.encodingDeclared());
    EXPECT_EQ(result.value(element), "9198");
    EXPECT_EQ(result.value(id), "F");
    EXPECT_EQ(result.indexOf(kRecipient + "/@id"), id);
    EXPECT_EQ(result.prefixFor("http://www.example.org/kovaro"), "");
}

// Positions count from 1 among siblings of the same name, so the B behind D is B[2], and B[0]
// matches nothing. A gap reaches any depth: "//B" also finds the 3 inside X, while "/A/B" does
// not. With a limit of 2 the first two in document order are kept. The path "/" names no element
// and finds nothing.
TEST(XmlReaderTest, RecordsSpansByPositionGapAndLimit) {
    const std::string text = "<A><B>1</B><D>d</D><B>2<C>c1</C></B><X><B>3</B></X><E/><F></F></A>";
    const struct {
        const char* path;
        // A value of -1 means no limit.
        std::int32_t maxCount;
        // An empty list means no match, while a list with one empty string means an element
        // without content: "/A/E" is found, "/A/D[2]" is not.
        std::vector<std::string> want;
    } cases[] = {
        {"/A/B", -1, {"1", "2<C>c1</C>"}},
        {"/A/B[2]", -1, {"2<C>c1</C>"}},
        {"/A/D[1]", -1, {"d"}},
        {"/A/D[2]", -1, {}},
        {"/A/B", 1, {"1"}},
        {"//B", -1, {"1", "2<C>c1</C>", "3"}},
        {"//B", 2, {"1", "2<C>c1</C>"}},
        {"/A//C", -1, {"c1"}},
        {"/A/B//", -1, {"c1"}},
        {"/A", -1, {"<B>1</B><D>d</D><B>2<C>c1</C></B><X><B>3</B></X><E/><F></F>"}},
        {"/A/E", -1, {""}},
        {"/A/F", -1, {""}},
        {"/Z", -1, {}},
        {"/A/B[0]", -1, {}},
        {"/", -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        XmlQuery root;
        // A root of its own for each case keeps the limit of one case from deciding how far
        // another one reads.
        const std::int32_t handle = root.add(XmlQuery(c.path, c.maxCount));
        const XmlReadResult result = read(text, root);
        ASSERT_FALSE(result.hasError()) << result.errorText();
        EXPECT_EQ(spansOf(result, handle), c.want);
        EXPECT_EQ(result.count(handle), c.want.size());
        EXPECT_EQ(result.found(handle), !c.want.empty());
    }
}

// Each parent keeps a count for each child name. The D between b1 and b2 does not move the count
// of B, so b2 is B[2] and d1 is D[1]. The B inside C starts again at 1 and leaves the outer count
// alone, so b3 is still B[3] and not B[4].
TEST(XmlReaderTest, CountsSiblingPositionsPerParentAndName) {
    const std::string text = "<A><B>b1</B><D>d1</D><B>b2</B><C><B>cb1</B></C><B>b3</B></A>";
    XmlQuery root;
    const std::int32_t second = root.add(XmlQuery("/A[1]/B[2]", 1));
    const std::int32_t firstD = root.add(XmlQuery("/A[1]/D[1]", 1));
    const std::int32_t nested = root.add(XmlQuery("/A[1]/C[1]/B[1]", 1));
    const std::int32_t third = root.add(XmlQuery("/A[1]/B[3]", 1));
    const XmlReadResult result = read(text, root);
    ASSERT_FALSE(result.hasError()) << result.errorText();
    EXPECT_EQ(spanOf(result, second), "b2");
    EXPECT_EQ(spanOf(result, firstD), "d1");
    EXPECT_EQ(spanOf(result, nested), "cb1");
    EXPECT_EQ(spanOf(result, third), "b3");
}

TEST(XmlReaderTest, CountsSiblingPositionsAmongManyNamesAtEveryLevel) {
    // More names than a level searches one by one, at two levels open at once.
    std::string text = "<R>";
    // The text of each x element is its own number, so a mix-up of two names shows in the value:
    // "/R/x20" must give "20".
    for (int i = 0; i < 40; ++i)
        text +=
            "<x" + std::to_string(i) + ">" + std::to_string(i) + "</x" + std::to_string(i) + ">";
    text += "<in>";
    for (int i = 0; i < 40; ++i)
        text += "<y" + std::to_string(i) + "/>";
    // The second y3 comes after all forty y names, so its position is right only if the count for
    // y3 is still found among them: "/R/in[1]/y3[2]" gives "again".
    text += "<y3>again</y3></in>";
    for (int i = 0; i < 40; ++i)
        text += "<z" + std::to_string(i) + "/>";
    // These repeats come after the inner level has closed and forty more names have been added to
    // the outer one. The counts of x7, x39 and z39 must have outlived both, or the second element
    // would pass for the first.
    text += "<x7>again</x7><x39>again</x39><z39>again</z39><in>2</in></R>";
    const struct {
        const char* path;
        std::vector<std::string> want;
    } cases[] = {
        {"/R/x7[2]", {"again"}}, {"/R/x39[2]", {"again"}},      {"/R/x20", {"20"}},
        {"/R/x20[2]", {}},       {"/R/in[1]/y3[2]", {"again"}}, {"/R/in[2]", {"2"}},
        {"/R/in/y39[1]", {""}},  {"/R/z39[1]", {""}},           {"/R/z39[2]", {"again"}},
    };
    // All paths go into one root here, so they are matched side by side in a single read.
    XmlQuery root;
    for (const auto& c : cases)
        root.add(XmlQuery(c.path, -1));
    const XmlReadResult result = read(text, root);
    ASSERT_FALSE(result.hasError()) << result.errorText();
    // The case index serves as the handle, because add() numbers the children of a query from 0 in
    // the order they are added. Adding another query to the root before the loop would shift every
    // expectation.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].path);
        EXPECT_EQ(spansOf(result, static_cast<std::int32_t>(i)), cases[i].want);
    }
}

// Each match of the parent gives one group, in document order, and a child's values are those
// found inside that match. The H between the records makes no group, so three F elements give
// three groups.
TEST(XmlReaderTest, GroupsChildMatchesPerMatchOfTheirParent) {
    const std::string text =
        "<Q><F><N>1</N><T>eins</T></F><F><N>2</N></F><H/><F><T>drei</T><T>drei-b</T></F></Q>";
    XmlQuery records("/Q[1]/F", -1);
    const std::int32_t number = records.add(XmlQuery("N", -1));
    // The leading slash does not make this path absolute: under a parent with a path of its own,
    // "/T" is matched from the parent's match, as "N" is. The spelling still counts for indexOf(),
    // which finds "/T" but gives -1 for "T".
    const std::int32_t textChild = records.add(XmlQuery("/T", -1));
    XmlQuery root;
    const std::int32_t handle = root.add(records);
    const XmlReadResult result = read(text, root);
    ASSERT_FALSE(result.hasError()) << result.errorText();
    EXPECT_EQ(result.count(handle), 3u);
    const std::vector<XmlReadResult> groups = result.subResults(handle);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].value(number), "1");
    EXPECT_EQ(groups[0].value(textChild), "eins");
    EXPECT_EQ(groups[1].value(number), "2");
    // The second record has no T. value() then gives an empty string, the same as for an empty
    // element, so found() is what tells the two apart.
    EXPECT_FALSE(groups[1].found(textChild));
    EXPECT_EQ(groups[1].value(textChild), "");
    EXPECT_FALSE(groups[2].found(number));
    EXPECT_EQ(groups[2].values(textChild), (std::vector<std::string>{"drei", "drei-b"}));
    EXPECT_EQ(groups[2].indexOf("/T"), textChild);
    EXPECT_EQ(groups[2].indexOf("T"), -1);
    EXPECT_FALSE(groups[0].hasError());
    // subResult() gives the group of the first match, here the same as groups[0].
    EXPECT_EQ(result.subResult(handle).value(number), "1");
}

// Children are matched after their parent's steps, or from the start where the parent's
// path holds a gap; their first own step may carry a position, be an attribute or a gap.
TEST(XmlReaderTest, GroupsChildrenOfParentsWithAndWithoutGaps) {
    // The first F lies in X and has two N children. The second lies directly in Q and has one N
    // inside M and one of its own. So "N[2]" gives "2" for the first and nothing for the second,
    // as the 3 is a child of M, while "//N" gives both 3 and 4. "/Q/F[1]" is the second F, because
    // the one in X counts among the children of X.
    const std::string text =
        "<Q><X><F id='a'><N>1</N><N>2</N></F></X><F id='b'><M><N>3</N></M><N>4</N></F></Q>";
    const struct {
        const char* parent;
        // The outer list has one entry for each expected group, the inner one the values in that
        // group. The three lists of a case must be equally long: the number of groups is checked
        // against id alone, and the others are then indexed by the same k.
        std::vector<std::vector<std::string>> secondN, id, anyN;
    } cases[] = {
        {"//F", {{"2"}, {}}, {{"a"}, {"b"}}, {{"1", "2"}, {"3", "4"}}},
        {"/Q//F", {{"2"}, {}}, {{"a"}, {"b"}}, {{"1", "2"}, {"3", "4"}}},
        {"/Q/F", {{}}, {{"b"}}, {{"3", "4"}}},
        {"/Q/F[1]", {{}}, {{"b"}}, {{"3", "4"}}},
        {"/Q/X[1]/F", {{"2"}}, {{"a"}}, {{"1", "2"}}},
        {"/Q/X[2]/F", {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parent);
        XmlQuery records(c.parent, -1);
        const std::int32_t secondN = records.add(XmlQuery("N[2]", -1));
        const std::int32_t id = records.add(XmlQuery("@id", -1));
        const std::int32_t anyN = records.add(XmlQuery("//N", -1));
        XmlQuery root;
        const std::int32_t handle = root.add(records);
        const XmlReadResult result = read(text, root);
        ASSERT_FALSE(result.hasError()) << result.errorText();
        const std::vector<XmlReadResult> groups = result.subResults(handle);
        ASSERT_EQ(groups.size(), c.id.size());
        for (std::size_t k = 0; k < groups.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(groups[k].values(secondN), c.secondN[k]);
            EXPECT_EQ(groups[k].values(id), c.id[k]);
            EXPECT_EQ(groups[k].values(anyN), c.anyN[k]);
        }
    }
}

// A parent's match holds only while the steps it names stay the same: another element or
// an attribute in their place, at the same depth, must be matched anew.
TEST(XmlReaderTest, AParentIsMatchedAnewWhereverItsStepsChange) {
    // Three F elements lie directly in Q, with G between the first two, and one more lies in P.
    // For "/Q/F" the 3 from G and the 7 from P must not slip into a group, and the 6 lies one
    // level too deep in H, so the third group holds only "5".
    const std::string text =
        "<Q><F><N>1</N><N>2</N></F><G><N>3</N></G><F a='x'><N>4</N></F>"
        "<F><N>5</N><H><N>6</N></H></F><P><F><N>7</N></F></P></Q>";
    const struct {
        const char* parent;
        std::vector<std::vector<std::string>> n;
    } cases[] = {
        {"/Q/F", {{"1", "2"}, {"4"}, {"5"}}},
        {"/Q/F[2]", {{"4"}}},
        {"/Q/F[3]", {{"5"}}},
        {"/Q/G", {{"3"}}},
        {"/Q/P/F", {{"7"}}},
        {"/Q/F/H", {{"6"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parent);
        XmlQuery records(c.parent, -1);
        const std::int32_t n = records.add(XmlQuery("N", -1));
        XmlQuery root;
        const std::int32_t handle = root.add(records);
        // An attribute of F sits at the same depth as the N children that the record query looks
        // for. Reading both at once checks that the attribute of the second F neither ends up
        // among the N values nor disturbs the group it lies in.
        const std::int32_t attribute = root.add(XmlQuery("/Q/F/@a", -1));
        const XmlReadResult result = read(text, root);
        ASSERT_FALSE(result.hasError()) << result.errorText();
        EXPECT_EQ(spansOf(result, attribute), std::vector<std::string>{"x"});
        const std::vector<XmlReadResult> groups = result.subResults(handle);
        ASSERT_EQ(groups.size(), c.n.size());
        for (std::size_t k = 0; k < groups.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(groups[k].values(n), c.n[k]);
        }
    }
}

// A query of many children finds each child's matches among those of the others: by name,
// position and kind, with gaps and deeper paths among them, also after the deeper ones.
TEST(XmlReaderTest, GroupsTheMatchesOfManyChildrenEachToItsOwn) {
    // The name N stands here for an attribute, for children of F and for a child of M. "N" gives 1
    // and 3, and "N[2]" gives 3, since the 2 in M is counted under M. "@N" gives only "at", and
    // "//N" takes the elements at any depth but not the attribute.
    const std::string text =
        "<Q><F id='a' N='at'><N>1</N><M><N>2</N></M><N>3</N><Z/></F>"
        "<F><M><N>4</N></M></F></Q>";
    const struct {
        const char* child;
        std::vector<std::vector<std::string>> values;
    } cases[] = {
        {"N", {{"1", "3"}, {}}},
        {"N[2]", {{"3"}, {}}},
        {"@id", {{"a"}, {}}},
        {"@N", {{"at"}, {}}},
        {"//N", {{"1", "2", "3"}, {"4"}}},
        {"M/N", {{"2"}, {"4"}}},
        {"M", {{"<N>2</N>"}, {"<N>4</N>"}}},
        {"Z", {{""}, {}}},
        {"Y", {{}, {}}},
    };
    // The children below all hang on this one query, so each match inside F has to be given to the
    // right ones among them: the 2 belongs to both "//N" and "M/N", but not to "N".
    XmlQuery records("/Q/F", -1);
    std::vector<std::int32_t> handles;
    for (const auto& c : cases)
        handles.push_back(records.add(XmlQuery(c.child, -1)));
    XmlQuery root;
    const std::int32_t handle = root.add(records);
    const XmlReadResult result = read(text, root);
    ASSERT_FALSE(result.hasError()) << result.errorText();
    const std::vector<XmlReadResult> groups = result.subResults(handle);
    ASSERT_EQ(groups.size(), 2u);
    for (std::size_t i = 0; i < handles.size(); ++i) {
        SCOPED_TRACE(cases[i].child);
        for (std::size_t k = 0; k < groups.size(); ++k) {
            SCOPED_TRACE(k);
            // Spans are compared instead of values, since the match of "M" is the tagged N inside
            // it, and since an empty Z must differ from a Y that is not there.
            EXPECT_EQ(spansOf(groups[k], handles[i]), cases[i].values[k]);
        }
    }
}

// The path given to the root itself has no effect: its children are matched from the start of the
// document whatever it says. So "B" finds nothing, as the root element is A, "/A/B" finds x, and
// "A/A/B" finds y, for each of the four root paths.
TEST(XmlReaderTest, TheRootsOwnPathLeavesItsChildrensPathsAsTheyAre) {
    const std::string text = "<A><B>x</B><A><B>y</B></A></A>";
    for (const char* rootPath : {"/", "/A", "/A/B", "//"}) {
        SCOPED_TRACE(rootPath);
        XmlQuery root(rootPath, -1);
        const std::int32_t relative = root.add(XmlQuery("B", -1));
        const std::int32_t absolute = root.add(XmlQuery("/A/B", -1));
        const std::int32_t nested = root.add(XmlQuery("A/A/B", -1));
        const XmlReadResult result = read(text, root);
        ASSERT_FALSE(result.hasError()) << result.errorText();
        EXPECT_EQ(spansOf(result, relative), std::vector<std::string>{});
        EXPECT_EQ(spansOf(result, absolute), std::vector<std::string>{"x"});
        EXPECT_EQ(spansOf(result, nested), std::vector<std::string>{"y"});
    }
}

// The record path has 18 steps: Q, sixteen times L, and F. Two queries group the same elements in
// different ways in one read: one gives a group for each F, the other a single group for Q that
// holds the N of both.
TEST(XmlReaderTest, GroupsChildrenOfLongPaths) {
    std::string levels;
    for (int i = 0; i < 16; ++i)
        levels += "/L";
    std::string text = "<Q>";
    for (int i = 0; i < 16; ++i)
        text += "<L>";
    text += "<F id='a'><N>1</N></F><F id='b'><N>2</N><N>3</N></F>";
    for (int i = 0; i < 16; ++i)
        text += "</L>";
    text += "</Q>";

    XmlQuery records("/Q" + levels + "/F", -1);
    // The first F has a single N and so no second one; the second F gives "3".
    const std::int32_t secondN = records.add(XmlQuery("N[2]", -1));
    const std::int32_t id = records.add(XmlQuery("@id", -1));
    XmlQuery document("/Q", -1);
    // Cuts the first slash off, which leaves a path that begins with L and is matched from the Q
    // of its parent. All three N fall into that one group, in document order.
    const std::int32_t anyN = document.add(XmlQuery(levels.substr(1) + "/F/N", -1));
    XmlQuery root;
    const std::int32_t recordsHandle = root.add(records);
    const std::int32_t documentHandle = root.add(document);
    const XmlReadResult result = read(text, root);
    ASSERT_FALSE(result.hasError()) << result.errorText();
    const std::vector<XmlReadResult> groups = result.subResults(recordsHandle);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].values(secondN), std::vector<std::string>{});
    EXPECT_EQ(groups[0].values(id), std::vector<std::string>{"a"});
    EXPECT_EQ(groups[1].values(secondN), std::vector<std::string>{"3"});
    EXPECT_EQ(groups[1].values(id), std::vector<std::string>{"b"});
    const std::vector<XmlReadResult> whole = result.subResults(documentHandle);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].values(anyN), (std::vector<std::string>{"1", "2", "3"}));
}

// A field two queries down ends before either query above it has a match: each of them
// opens its group then, the outer one first.
TEST(XmlReaderTest, GroupsTheMatchesOfQueriesNestedTwoDeep) {
    // The first A gives two groups of B with 1 and 2, and with 3. The second has a B without any
    // C, which still makes a group, an empty one. In the third the 0 lies in X instead of B and is
    // left out, so only 4 remains.
    const std::string text =
        "<Q><A><B><C>1</C><C>2</C></B><B><C>3</C></B></A><A><B/></A>"
        "<A><X><C>0</C></X><B><C>4</C></B></A></Q>";
    // The tree is built from the inside out: each query has its children before it is added to the
    // one above. Every handle belongs to the level it was added at, so b is asked on a group of
    // the outer query and c on a group of the inner one.
    XmlQuery inner("B", -1);
    const std::int32_t c = inner.add(XmlQuery("C", -1));
    XmlQuery outer("/Q/A", -1);
    const std::int32_t b = outer.add(inner);
    XmlQuery root;
    const std::int32_t a = root.add(outer);
    const XmlReadResult result = read(text, root);
    ASSERT_FALSE(result.hasError()) << result.errorText();
    // The nesting goes by A, then B, then the values of C. The middle entry is one B with no
    // values, not an A without a B, which would be an empty list.
    const std::vector<std::vector<std::vector<std::string>>> expected = {
        {{"1", "2"}, {"3"}}, {{}}, {{"4"}}};
    const std::vector<XmlReadResult> as = result.subResults(a);
    ASSERT_EQ(as.size(), expected.size());
    for (std::size_t i = 0; i < as.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<XmlReadResult> bs = as[i].subResults(b);
        ASSERT_EQ(bs.size(), expected[i].size());
        for (std::size_t k = 0; k < bs.size(); ++k)
            EXPECT_EQ(bs[k].values(c), expected[i][k]) << k;
    }
}

// Four ways to have no groups must look the same: a query with children that matched nothing, a
// query that matched but has no children, a handle that was never given out, and -1. Each gives a
// NoResults error from subResult() and an empty list from subResults().
TEST(XmlReaderTest, QueryWithoutGroupsGivesNoResults) {
    const std::string text = "<Q><F>1</F></Q>";
    XmlQuery records("/Q/G", -1);
    records.add(XmlQuery("N", -1));
    XmlQuery root;
    const std::int32_t missing = root.add(records);
    const std::int32_t plain = root.add(XmlQuery("/Q/F", -1));
    const XmlReadResult result = read(text, root, "ISO-8859-15");
    for (std::int32_t handle : {missing, plain, 7, -1}) {
        SCOPED_TRACE(handle);
        const XmlReadResult none = result.subResult(handle);
        EXPECT_EQ(none.errorKind(), XmlReadResult::ErrorKind::NoResults);
        EXPECT_EQ(none.errorText(), "No results");
        EXPECT_TRUE(result.subResults(handle).empty());
    }
    // An unknown handle is no failure here: it reads as a query without a match.
    EXPECT_FALSE(result.found(7));
    EXPECT_EQ(result.value(7), "");
}

TEST(XmlReaderTest, ALimitedQueryWithChildrenOwnsOnlyTheGroupsOfItsMatches) {
    // The F without N ends beyond the limit; the N of the F after it is not the first F's.
    const std::string text = "<Q><F><N>1</N></F><F/><F><N>3</N></F><F><N>4</N></F></Q>";
    // Four F elements fit this path, but the limit keeps the first. The N query has no limit of
    // its own, so the 3 and the 4 are found in the text and must be dropped with the records they
    // belong to, which leaves one group with "1".
    XmlQuery records("/Q/F", 1);
    const std::int32_t number = records.add(XmlQuery("N", -1));
    XmlQuery root;
    const std::int32_t handle = root.add(records);
    const XmlReadResult result = read(text, root);
    const std::vector<XmlReadResult> groups = result.subResults(handle);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].values(number), std::vector<std::string>{"1"});
}

TEST(XmlReaderTest, StopsAfterTheLastNeededMatch) {
    // Broken behind the header: an early stop never sees the fault.
    const std::string broken =
        payload("<Empfaenger id=\"L\">01</Empfaenger>", "<Daten><kaputt></Daten>");
    // Both queries have a limit and no children, and after the end tag of the recipient both have
    // their one match, so nothing is left to look for and the read ends in the header.
    XmlQuery limited;
    const std::int32_t element = limited.add(XmlQuery(kRecipient, 1));
    const std::int32_t id = limited.add(XmlQuery(kRecipient + "/@id", 1));
    const XmlReadResult stopped = read(broken, limited, "ISO-8859-15");
    EXPECT_FALSE(stopped.hasError()) << stopped.errorText();
    EXPECT_EQ(stopped.value(element), "01");
    EXPECT_EQ(stopped.value(id), "L");

    // A query without a limit reads on, meets the fault and keeps what it found before.
    XmlQuery repeated;
    const std::int32_t all = repeated.add(XmlQuery(kRecipient, -1));
    const XmlReadResult full = read(broken, repeated, "ISO-8859-15");
    EXPECT_EQ(full.errorKind(), XmlReadResult::ErrorKind::ParseError);
    // The body follows 6 blanks and the 11 characters of its start tag, so Daten takes columns 18
    // to 24 and kaputt 25 to 32. The parser then reads the two characters that open an end tag and
    // finds the wrong name at column 35.
    EXPECT_EQ(full.errorText(),
              "Fehler bim Einlesen der XML-Daten in Zeile 7 Spalte 35. Nachricht: \"expected end "
              "of tag 'kaputt'\"");
    EXPECT_TRUE(full.found(all));
    EXPECT_EQ(full.value(all), "01");
}

// One match still open keeps a limited read going. In the first case the recipient is found but
// has no id, in the second neither query matches, so both reads reach the faulty kaputt tag
// behind. What was found before the error stays in the result.
TEST(XmlReaderTest, ReadsToTheEndWhileALimitedQueryIsUnsatisfied) {
    const struct {
        const char* name;
        std::string text;
        bool elementFound;
    } cases[] = {
        {"recipient without id", payload("<Empfaenger>01</Empfaenger>", "<kaputt>"), true},
        {"other root element", "<Anders><DatenTeil/></Anders><kaputt>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XmlQuery root;
        const std::int32_t element = root.add(XmlQuery(kRecipient, 1));
        const std::int32_t id = root.add(XmlQuery(kRecipient + "/@id", 1));
        const XmlReadResult result = read(c.text, root);
        EXPECT_EQ(result.errorKind(), XmlReadResult::ErrorKind::ParseError) << result.errorText();
        EXPECT_EQ(result.found(element), c.elementFound);
        EXPECT_FALSE(result.found(id));
    }
    XmlQuery root;
    const std::int32_t element = root.add(XmlQuery(kRecipient, 1));
    // The same foreign document without the fault: a search that comes to the end of the text with
    // nothing found is a result without an error.
    const XmlReadResult clean = read("<Anders><DatenTeil/></Anders>", root);
    EXPECT_FALSE(clean.hasError());
    EXPECT_FALSE(clean.found(element));
}

// In both texts the record query and its child have their one match after the first F, yet the
// read has to go on and meet the fault. A query with children thus costs a read to the end,
// whatever limits it carries. The second F lies beyond the limit, and its 2 must not join the
// first group.
TEST(XmlReaderTest, AQueryWithChildrenNeverStopsEarly) {
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"fault after the only match", "<Q><F><N>1</N></F><kaputt></Q>"},
        // Beyond its limit the query's children find their own again, all limited too.
        {"fault after a match beyond the limit", "<Q><F><N>1</N></F><F><N>2</N></F><kaputt></Q>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XmlQuery records("/Q/F", 1);
        const std::int32_t number = records.add(XmlQuery("N", 1));
        XmlQuery root;
        const std::int32_t handle = root.add(records);
        const XmlReadResult result = read(c.text, root);
        EXPECT_EQ(result.errorKind(), XmlReadResult::ErrorKind::ParseError);
        EXPECT_TRUE(result.found(handle));
        const std::vector<XmlReadResult> groups = result.subResults(handle);
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0].values(number), std::vector<std::string>{"1"});
    }
}

// The stop path names C, so the read ends as C starts. The B before it is kept, the attribute y of
// C itself is no longer looked at although a query asks for it, and the fault behind is not met.
TEST(XmlReaderTest, StopPathEndsTheReadBeforeTheElementsAttributes) {
    const std::string text = "<A><B x=\"1\">b</B><C y=\"2\">c</C><kaputt></A>";
    XmlQuery root;
    const std::int32_t b = root.add(XmlQuery("/A/B", -1));
    const std::int32_t y = root.add(XmlQuery("/A/C/@y", -1));
    const XmlReadResult result = readXml(text, root, "/A/C");
    EXPECT_FALSE(result.hasError()) << result.errorText();
    EXPECT_EQ(result.value(b), "b");
    EXPECT_FALSE(result.found(y));
}

// Three reads of the same text share one holder, each with a query tree of its own. The first ends
// at its limit after "eins", the second goes on from there and ends after "zwei", and the third
// takes the rest. Each result holds only the matches of its own read.
TEST(XmlReaderTest, AHeldStateContinuesWhereTheFirstReadStopped) {
    const std::string text =
        "<A><B id=\"1\">eins</B><C><B id=\"2\">zwei</B></C><B id=\"3\">drei</B></A>";
    XmlReaderStateHolder holder;

    XmlQuery first;
    const std::int32_t firstB = first.add(XmlQuery("//B", 1));
    const XmlReadResult one = readXml(text, first, "", &holder);
    EXPECT_EQ(one.values(firstB), std::vector<std::string>{"eins"});

    // Positions carry over: the next top-level B is the second one under A.
    XmlQuery second;
    const std::int32_t nextB = second.add(XmlQuery("//B", 1));
    const XmlReadResult two = readXml(text, second, "", &holder);
    EXPECT_FALSE(two.hasError()) << two.errorText();
    EXPECT_EQ(two.values(nextB), std::vector<std::string>{"zwei"});

    XmlQuery rest;
    const std::int32_t restB = rest.add(XmlQuery("//B", -1));
    // The B in C has id 2 but counts under C, so the second B directly under A is the one with id
    // 3. The first of the two was passed by an earlier read, and its position must still be known
    // here.
    const std::int32_t restId = rest.add(XmlQuery("/A/B[2]/@id", -1));
    const XmlReadResult three = readXml(text, rest, "", &holder);
    EXPECT_FALSE(three.hasError()) << three.errorText();
    EXPECT_EQ(three.values(restB), std::vector<std::string>{"drei"});
    EXPECT_EQ(three.value(restId), "3");
    EXPECT_FALSE(three.encodingDeclared());

    // The third read had no limit and came to the end of the text. A further read with the same
    // holder neither starts over nor fails: it finds nothing.
    const XmlReadResult after = readXml(text, rest, "", &holder);
    EXPECT_FALSE(after.hasError());
    EXPECT_FALSE(after.found(restB));
}

// A read that continues another matches its own queries against the elements open: gaps
// from there, and what the first read passed over looked at again.
TEST(XmlReaderTest, AContinuedReadFollowsItsOwnQueriesFromTheElementsAlreadyOpen) {
    // One text, read twice through one holder.
    struct Case {
        const char* name;
        std::string text;
        // Read first with a limit of 1, and expected to give "1" in each case, so the second read
        // starts right behind that element.
        std::string first;
        std::vector<std::string> rest;
        // One list of values for each path in rest, by index.
        std::vector<std::vector<std::string>> want;
    };
    // In the first case the read stops behind the 1 in C, so "//C/B[2]" gives 2 only if the first
    // B is still counted. In the second the S holding a is already gone, which leaves b, and T is
    // still open, which leaves 2. In the third no query of the first read names S, yet the S
    // behind T has to be the second one, and S[1] can no longer be found.
    const std::vector<Case> cases = {
        {"gaps",
         "<A><C><B>1</B><B>2</B></C><B>3</B></A>",
         "//B",
         {"/A/C//", "/A//B", "//C/B[2]"},
         {{"2"}, {"2", "3"}, {"2"}}},
        {"what the first read passed over",
         "<R><S><Z>a</Z></S><T><U>1</U><U>2</U></T><S><Z>b</Z></S></R>",
         "/R/T/U",
         {"/R/S/Z", "/R/T/U"},
         {{"b"}, {"2"}}},
        {"the positions of children the first read passed over",
         "<R><S>a</S><T><U>1</U></T><S>b</S></R>",
         "/R/T/U",
         {"/R/S[2]", "/R/S[1]"},
         {{"b"}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmlReaderStateHolder holder;
        XmlQuery first;
        first.add(XmlQuery(c.first, 1));
        // The only query of the first read has the handle 0.
        EXPECT_EQ(readXml(c.text, first, "", &holder).value(0), "1");

        XmlQuery rest;
        for (const std::string& path : c.rest)
            rest.add(XmlQuery(path, -1));
        const XmlReadResult result = readXml(c.text, rest, "", &holder);
        ASSERT_FALSE(result.hasError()) << result.errorText();
        for (std::size_t i = 0; i < c.rest.size(); ++i) {
            EXPECT_EQ(result.values(static_cast<std::int32_t>(i)), c.want[i]) << c.rest[i];
        }
    }
}

// The reader passes over the content of an element inside which no query can name
// anything, and siblings of one name share that answer unless a position tells them apart;
// so too over a child that no query names, beside those it does.
TEST(XmlReaderTest, PassesOverOnlyWhatNoQueryCanName) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> paths;
        std::vector<std::vector<std::string>> want;
    };
    // Where a text holds "-", that value belongs to no path and may not show up in a result. The
    // other traps are wanted names in the wrong place: the Z inside S is not "/R/Z", so only c is
    // expected, and the A inside Z must not count as a sibling of the three A under R, or
    // "/R/A[3]" would miss the 3.
    const std::vector<Case> cases = {
        {"a position tells siblings of one name apart",
         "<R><A><B>1</B></A><A><B>2</B></A><A><B>3</B></A></R>",
         {"/R/A[2]/B", "/R/A[3]/B/@x"},
         {{"2"}, {}}},
        {"siblings of one name share the answer",
         "<R><S><Z>a</Z></S><T><Z>-</Z></T><S><Z>b</Z></S></R>",
         {"/R/S/Z"},
         {{"a", "b"}}},
        {"the content of an element named in full is passed over",
         "<R><S>s<Z>a</Z><S><Z>b</Z></S></S><Z>c</Z></R>",
         {"/R/S", "/R/Z"},
         {{"s"}, {"c"}}},
        {"a gap names something anywhere",
         "<R><H><X><B>1</B></X></H><S><B>2</B></S></R>",
         {"/R/S/B", "//X/B"},
         {{"2"}, {"1"}}},
        {"an attribute is named inside its element's parent",
         "<R><H><B id=\"1\"/></H><S><B id=\"2\"><C id=\"3\"/></B></S></R>",
         {"/R/S/B/@id"},
         {{"2"}}},
        {"children that no query names lie between those counted",
         "<R><A>1</A><Z/><A>2</A><Z><A>-</A></Z><A>3</A></R>",
         {"/R/A[3]", "/R/A[2]"},
         {{"3"}, {"2"}}},
        {"a name that a query gives one level deeper",
         "<R><B>-</B><A><B>1</B><A>-</A></A><B><A><B>-</B></A></B></R>",
         {"/R/A/B"},
         {{"1"}}},
        {"the attributes of a child named by no query",
         "<R id=\"r\"><A id=\"-\"/><B id=\"b\"><A id=\"-\"/></B></R>",
         {"/R/@id", "/R/B/@id"},
         {{"r"}, {"b"}}},
        {"a root element that no query names", "<Q><A>-</A></Q>", {"/R/A", "/R"}, {{}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmlQuery root;
        for (const std::string& path : c.paths)
            root.add(XmlQuery(path, -1));
        // Calls readXml() without a stop path, holder or expected encoding, so a read takes
        // nothing but the text and the query tree.
        const XmlReadResult result = readXml(c.text, root);
        ASSERT_FALSE(result.hasError()) << result.errorText();
        for (std::size_t i = 0; i < c.paths.size(); ++i) {
            EXPECT_EQ(result.values(static_cast<std::int32_t>(i)), c.want[i]) << c.paths[i];
        }
    }

    // Records whose fields lie below a level that other records lack.
    const std::string records =
        "<R><E><F>1</F><G><H>x</H></G></E><N><F>2</F><G><H>-</H></G></N>"
        "<E><F>3</F><G><H>y</H></G></E></R>";
    XmlQuery root;
    XmlQuery record("/R/E", -1);
    const std::int32_t f = record.add(XmlQuery("F", -1));
    const std::int32_t h = record.add(XmlQuery("G/H", -1));
    const std::int32_t e = root.add(record);
    const XmlReadResult result = readXml(records, root);
    ASSERT_FALSE(result.hasError()) << result.errorText();
    // The N between the two E elements has the same fields but a different name, so it makes no
    // group and its 2 must not appear.
    ASSERT_EQ(result.groupCount(e), 2u);
    // The string is used for both calls: value() has to replace what it holds, as "1y" would fail
    // the second check.
    std::string value;
    // Reaches a group by its index and writes the value into a string of the caller, where the
    // tests above use subResults() and returned strings.
    result.group(e, 0).value(f, value);
    EXPECT_EQ(value, "1");
    result.group(e, 1).value(h, value);
    EXPECT_EQ(value, "y");
}

// A failed read is expected to come back as a result with a kind and a message, not as an
// exception. An unknown expected encoding fails before there is a position to report and gives a
// code instead; an unknown declared one is a parse error with line and column. Column 40 lies just
// behind the 39 characters of that declaration, and column 4 behind the 3 of an unclosed A.
TEST(XmlReaderTest, ParseFailuresBecomeErrorResults) {
    const struct {
        const char* name;
        std::string text;
        // The encoding the caller expects; an empty one is not checked.
        const char* expected;
        XmlReadResult::ErrorKind kind;
        // Compared in full, so a change to the wording in the reader has to be made here as well.
        const char* message;
        // Tells whether encodingDeclared() is true after the failure. It is for the two wrong
        // encodings, but not for a declared name that no converter exists for.
        bool declared;
    } cases[] = {
        {"declared UTF-8, expected ISO-8859-15",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><A>x</A>", "ISO-8859-15",
         XmlReadResult::ErrorKind::WrongEncoding,
         "Falsches Encoding der XML-Daten: \"UTF-8\". Erwartetes Encoding ist \"ISO-8859-15\"",
         true},
        {"declared ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><A>x</A>",
         "ISO-8859-15", XmlReadResult::ErrorKind::WrongEncoding,
         "Falsches Encoding der XML-Daten: \"ISO-8859-1\". Erwartetes Encoding ist "
         "\"ISO-8859-15\"",
         true},
        {"unknown expected encoding", "<A>x</A>", "KEINES", XmlReadResult::ErrorKind::XmlException,
         "Fehler beim Einlesen der XML-Daten. Code: 81 Nachricht: \"unable to create converter "
         "for 'KEINES' encoding\"",
         false},
        {"unclosed root", "<A>", "", XmlReadResult::ErrorKind::ParseError,
         "Fehler bim Einlesen der XML-Daten in Zeile 1 Spalte 4. Nachricht: \"input ended "
         "before all started tags were ended; last tag started is 'A'\"",
         false},
        {"empty text", "", "ISO-8859-15", XmlReadResult::ErrorKind::ParseError,
         "Fehler bim Einlesen der XML-Daten in Zeile 1 Spalte 1. Nachricht: \"invalid "
         "document structure\"",
         false},
        {"unknown declared encoding", "<?xml version=\"1.0\" encoding=\"KEINES\"?><A/>", "",
         XmlReadResult::ErrorKind::ParseError,
         "Fehler bim Einlesen der XML-Daten in Zeile 1 Spalte 40. Nachricht: \"unable to "
         "create converter for 'KEINES' encoding\"",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XmlQuery root;
        const std::int32_t handle = root.add(XmlQuery("/A", -1));
        const XmlReadResult result = read(c.text, root, c.expected);
        EXPECT_TRUE(result.hasError());
        EXPECT_EQ(result.errorKind(), c.kind);
        EXPECT_EQ(result.errorText(), c.message);
        EXPECT_EQ(result.encodingDeclared(), c.declared);
        // Nothing is found even where the text holds a complete A: those reads fail at or before
        // the declaration, and an A that is not closed has no span.
        EXPECT_FALSE(result.found(handle));
    }
}

// The names are compared without regard to case, and a text without a declared encoding passes the
// check. With nothing expected, the declaration alone decides how the bytes are decoded, which is
// why each text is written in the encoding it declares.
TEST(XmlReaderTest, ChecksTheDeclaredEncodingOnlyWhenOneIsExpected) {
    const struct {
        const char* declaration;
        const char* expected;
        bool declared;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"iso-8859-15\"?>", "ISO-8859-15", true},
        {"<?xml version=\"1.0\"?>", "ISO-8859-15", false},
        {"", "ISO-8859-15", false},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "", true},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.declaration) + " expecting '" + c.expected + "'");
        // Picks the bytes that fit the declaration: sharp s is C3 9F in UTF-8 and DF in
        // ISO-8859-15.
        const bool utf8 = std::string(c.declaration).find("UTF-8") != std::string::npos;
        // The string literals are split before the "e" because a hex escape takes every hex digit
        // that follows: without the split the "e" would become part of the escape.
        const std::string text = std::string(c.declaration) + "<A a=\"x\">" +
                                 (utf8 ? "Stra\xC3\x9F"
                                         "e"
                                       : "Stra\xDF"
                                         "e") +
                                 "</A>";
        XmlQuery root;
        const std::int32_t handle = root.add(XmlQuery("/A", 1));
        const XmlReadResult result = read(text, root, c.expected);
        EXPECT_FALSE(result.hasError()) << result.errorText();
        EXPECT_EQ(result.encodingDeclared(), c.declared);
        // The value comes back in ISO-8859-15 for both encodings of the document, so a UTF-8 text
        // gives the single byte DF as well.
        EXPECT_EQ(result.value(handle),
                  "Stra\xDF"
                  "e");
    }
}

// The expected name goes to the parser as given, and the parser's transcoder decides
// whether it names an encoding: ICU (Linux) takes blanks around a name, the Windows
// transcoder of the target knows no such encoding. The check against the declaration
// trims on both.
TEST(XmlReaderTest, AnExpectedEncodingWithBlanksAroundItIsTheTranscodersToAccept) {
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><A>Stra\xDF"
        "e</A>";
    XmlQuery root;
    const std::int32_t handle = root.add(XmlQuery("/A", 1));
    // A blank in front, a tab behind and small letters: three differences from the declared name
    // that the comparison has to overlook.
    const XmlReadResult result = read(text, root, " iso-8859-15\t");
#ifdef _WIN32
    EXPECT_EQ(result.errorKind(), XmlReadResult::ErrorKind::XmlException);
    // The message gives the name in capitals, though the test passes small letters, and keeps the
    // blank and the tab around it.
    EXPECT_EQ(result.errorText(),
              "Fehler beim Einlesen der XML-Daten. Code: 81 Nachricht: \"unable to create "
              "converter for ' ISO-8859-15\t' encoding\"");
    EXPECT_FALSE(result.found(handle));
#else
    EXPECT_FALSE(result.hasError()) << result.errorText();
    EXPECT_TRUE(result.encodingDeclared());
    EXPECT_EQ(result.value(handle),
              "Stra\xDF"
              "e");
#endif
}

TEST(XmlReaderTest, DecodesAsExpectedWhateverTheDocumentDeclares) {
    // The UTF-8 bytes of an "ü" are taken as two ISO-8859-15 characters before the
    // declaration is compared, so the read fails on the declaration, not on the bytes.
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><A>\xC3\xBC</A>";
    XmlQuery root;
    root.add(XmlQuery("/A", 1));
    EXPECT_EQ(read(text, root, "ISO-8859-15").errorKind(), XmlReadResult::ErrorKind::WrongEncoding);
    // This text declares nothing, so the expected encoding alone says that FC is one character.
    // Its value is the same byte again.
    const std::string latin = "<A>\xFC</A>";
    EXPECT_EQ(read(latin, root, "ISO-8859-15").value(0), "\xFC");
}

// ASCII text in code units of `width` bytes, with the byte-order mark first when asked for.
std::string inUnits(const std::string& ascii, std::size_t width, bool bigEndian, bool mark) {
    std::string text;
    // Puts the low byte at the end that the byte order asks for and the high byte beside it;
    // further bytes stay zero. A "v" in two bytes is 76 00, or 00 76 with bigEndian, and in four
    // bytes with bigEndian 00 00 00 76. Width 1 is meant for bigEndian false and no mark: index 1
    // is then the string's terminator, which may be set to a null character only.
    const auto unit = [&](char low, char high) {
        std::string bytes(width, '\0');
        bytes[bigEndian ? width - 1 : 0] = low;
        bytes[bigEndian ? width - 2 : 1] = high;
        text += bytes;
    };
    // Code point FEFF, which comes out as FF FE in little-endian units of two bytes and as FE FF
    // in big-endian ones.
    if (mark) unit('\xFF', '\xFE');
    // Each byte becomes the low byte of its unit, so a byte beyond ASCII such as FC stands for the
    // code point of the same number, U+00FC.
    for (const char c : ascii)
        unit(c, '\0');
    return text;
}

// The parser counts a byte-order mark only when an XML declaration follows it.
TEST(XmlReaderTest, SpansBehindAByteOrderMarkLieWhereItsBytesAre) {
    // Every case holds this element behind its mark. A mark that is left out of the count would
    // move the spans forward by 3 bytes in UTF-8 and by 2 in UTF-16, and they would begin inside
    // the tag.
    const std::string bare = "<A b=\"x\">v</A>";
    const std::string declaredUtf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + bare;
    const std::string declaredUtf16 = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + bare;
    const struct {
        const char* name;
        std::string text;
        const char* expected;
        // Bytes in a code unit of the document, used to write the expected spans in the same
        // units.
        std::size_t width;
        bool bigEndian;
    } cases[] = {
        {"UTF-8", "\xEF\xBB\xBF" + bare, "", 1, false},
        {"UTF-8, declared", "\xEF\xBB\xBF" + declaredUtf8, "", 1, false},
        {"UTF-8, declared and expected", "\xEF\xBB\xBF" + declaredUtf8, "UTF-8", 1, false},
        {"UTF-16LE", inUnits(bare, 2, false, true), "", 2, false},
        {"UTF-16LE, declared", inUnits(declaredUtf16, 2, false, true), "", 2, false},
        {"UTF-16LE, declared and expected", inUnits(declaredUtf16, 2, false, true), "UTF-16", 2,
         false},
        {"UTF-16BE, declared", inUnits(declaredUtf16, 2, true, true), "", 2, true},
        {"UTF-16BE", inUnits(bare, 2, true, true), "", 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XmlQuery root;
        const std::int32_t element = root.add(XmlQuery("/A", 1));
        const std::int32_t attribute = root.add(XmlQuery("/A/@b", 1));
        const XmlReadResult result = read(c.text, root, c.expected);
        EXPECT_FALSE(result.hasError()) << result.errorText();
        // A span is not decoded: for UTF-16 it holds both bytes of the "v" in the order of the
        // document.
        EXPECT_EQ(spanOf(result, element), inUnits("v", c.width, c.bigEndian, false));
        EXPECT_EQ(spanOf(result, attribute), inUnits("x", c.width, c.bigEndian, false));
    }
}

// The parser decodes these documents well, but the spans can't be found in them: a place
// that is there must not come back as not found.
TEST(XmlReaderTest, RefusesEncodingsWhoseMarkupItCantLocate) {
    const std::string declaredUtf32 = "<?xml version=\"1.0\" encoding=\"UTF-32\"?><R a=\"x\">v</R>";
    const std::string bare = "<R a=\"x\">v</R>";
    // <?xml version="1.0" encoding="IBM037"?><R a="x">v</R> and <R a="x">v</R> in IBM037.
    const std::string ebcdic =
        "\x4C\x6F\xA7\x94\x93\x40\xA5\x85\x99\xA2\x89\x96\x95\x7E\x7F\xF1\x4B\xF0\x7F\x40\x85\x95"
        "\x83\x96\x84\x89\x95\x87\x7E\x7F\xC9\xC2\xD4\xF0\xF3\xF7\x7F\x6F\x6E\x4C\xD9\x40\x81\x7E"
        "\x7F\xA7\x7F\x6E\xA5\x4C\x61\xD9\x6E";
    const std::string bareEbcdic = "\x4C\xD9\x40\x81\x7E\x7F\xA7\x7F\x6E\xA5\x4C\x61\xD9\x6E";
    const struct {
        const char* name;
        std::string text;
        const char* expected;
        const char* encoding;  // named in the message; null: the read succeeds
    } cases[] = {
        {"UTF-32LE, declared", inUnits(declaredUtf32, 4, false, false), "", "UTF-32"},
        {"UTF-32BE, declared", inUnits(declaredUtf32, 4, true, false), "", "UTF-32"},
        {"UTF-32LE with mark, declared", inUnits(declaredUtf32, 4, false, true), "", "UTF-32"},
        {"UTF-32BE with mark, declared", inUnits(declaredUtf32, 4, true, true), "", "UTF-32"},
        {"UTF-32LE with mark", inUnits(bare, 4, false, true), "", "UCS-4LE"},
        {"EBCDIC, declared", ebcdic, "", "IBM037"},
        {"EBCDIC, declared and expected", ebcdic, "ibm037", "IBM037"},
        {"EBCDIC, expected", bareEbcdic, "IBM037", "IBM037"},
        {"UTF-16BE with mark", inUnits(bare, 2, true, true), "", nullptr},
        {"UTF-16LE, declared and expected",
         inUnits("<?xml version=\"1.0\" encoding=\"UTF-16\"?><R a=\"x\">v</R>", 2, false, false),
         "UTF-16", nullptr},
        {"windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + bare, "", nullptr},
    };
    // The cases fall into two groups. Units of four bytes and EBCDIC are refused, with or without
    // a declaration or an expected name. UTF-16 in either byte order and windows-1252, which
    // writes ASCII characters as single bytes, are read as usual.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XmlQuery root;
        // Asks for an attribute and an element, as both are located in the bytes of the start tag
        // and its surroundings and both must be refused together.
        const std::int32_t attribute = root.add(XmlQuery("/R/@a", 1));
        const std::int32_t element = root.add(XmlQuery("/R", 1));
        const XmlReadResult result = read(c.text, root, c.expected);
        if (c.encoding == nullptr) {
            EXPECT_FALSE(result.hasError()) << result.errorText();
            EXPECT_TRUE(result.found(attribute));
            EXPECT_TRUE(result.found(element));
            continue;
        }
        EXPECT_EQ(result.errorKind(), XmlReadResult::ErrorKind::WrongEncoding);
        // The name in the message is the declared or expected one in capitals, so "ibm037" gives
        // "IBM037". For UTF-32 with a mark but no declaration there is no such name, and the
        // message carries "UCS-4LE" instead.
        EXPECT_EQ(result.errorText(),
                  std::string("Nicht unterst\xFCtztes Encoding der XML-Daten: \"") + c.encoding +
                      "\". Lesbar sind UTF-16 und Encodings, die "
                      "ASCII-Zeichen als einzelne Bytes schreiben");
        EXPECT_FALSE(result.found(attribute));
        EXPECT_FALSE(result.found(element));
    }
}

// Records of a few kilobytes each way: enough that a read which goes on to the end parses
// the document in one go, where a read with a stop path still takes it token by token.
std::string manyRecords(const std::string& prolog, const std::string& last) {
    std::string text = prolog + "<R>";
    for (int i = 0; i < 600; ++i) {
        // Each record holds an entity reference, a character reference and the byte FC itself, so
        // that values need resolving as well as decoding. Record 5 has the T value "a & b 5" and a
        // U value of two equal characters, one from the reference and one from the byte.
        text += "<E n=\"" + std::to_string(i) + "\"><T>a &amp; b " + std::to_string(i) +
                "</T><U>&#xFC;\xFC</U></E>\n";
    }
    // The argument last stands behind the 600 records, inside the root element, so that a fault in
    // it comes after all of them are complete.
    return text + last + "</R>";
}

// Holds everything that can be compared between two reads of one text, as plain strings and flags
// that do not depend on the result they came from.
struct ReadOutcome {
    bool error;
    XmlReadResult::ErrorKind kind;
    std::string text;
    bool declared;
    // The T and U values of a record, joined with a bar, one entry for each group.
    std::vector<std::string> records;
    // The n attributes, asked by a full path from the root instead of as a child of the record
    // query.
    std::vector<std::string> numbers;
};

// Reads the text once and collects the outcome. An empty stop reads to the end in one go; a stop
// path that matches nothing also reads to the end, but in steps.
ReadOutcome outcomeOf(const std::string& text, const char* expected, const std::string& stop) {
    XmlQuery root;
    XmlQuery record("/R/E", -1);
    const std::int32_t t = record.add(XmlQuery("T", -1));
    const std::int32_t u = record.add(XmlQuery("U", -1));
    const std::int32_t records = root.add(record);
    const std::int32_t numbers = root.add(XmlQuery("/R/E/@n", -1));
    const XmlReadResult result = readXml(text, root, stop, nullptr, expected);
    ReadOutcome outcome{result.hasError(),
                        result.errorKind(),
                        result.errorText(),
                        result.encodingDeclared(),
                        {},
                        {}};
    // After a failure before the first record there is nothing to collect, and the lists stay
    // empty.
    if (result.found(records)) {
        for (const XmlReadResult& sub : result.subResults(records))
            outcome.records.push_back(sub.value(t) + "|" + sub.value(u));
    }
    if (result.found(numbers)) outcome.numbers = result.values(numbers);
    return outcome;
}

// Each text is read both ways, and all parts of the outcome have to agree, down to the position in
// the error text. The count of records is checked on its own, so that two reads failing in the
// same way do not pass unnoticed.
TEST(XmlReaderTest, AReadToTheEndGivesWhatAReadInStepsGives) {
    const std::string declared = "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\n";
    const struct {
        const char* name;
        std::string text;
        const char* expected;
        // The declared entity comes with a record of its own, which makes 601. In the faulty
        // record behind the others the end tag does not fit, so it is not counted and 600 remain.
        // Where the prolog or the encoding fails, no record is read.
        std::size_t records;
        XmlReadResult::ErrorKind kind;
    } cases[] = {
        {"declared", manyRecords(declared, ""), "ISO-8859-15", 600,
         XmlReadResult::ErrorKind::NoError},
        {"without a declaration", manyRecords("", ""), "ISO-8859-15", 600,
         XmlReadResult::ErrorKind::NoError},
        {"UTF-16 with a mark",
         inUnits(manyRecords("<?xml version=\"1.0\" encoding=\"UTF-16\"?>", ""), 2, false, true),
         "", 600, XmlReadResult::ErrorKind::NoError},
        {"a declared entity",
         manyRecords(declared + "<!DOCTYPE R [<!ENTITY k \"K\">]>", "<E n=\"&k;\"><T>&k;</T></E>"),
         "", 601, XmlReadResult::ErrorKind::NoError},
        {"an error after the records", manyRecords(declared, "<E><T>x</U></E>"), "", 600,
         XmlReadResult::ErrorKind::ParseError},
        {"an error in the prolog", manyRecords(declared + "<!-- - -- -->", ""), "", 0,
         XmlReadResult::ErrorKind::ParseError},
        {"another declared encoding", manyRecords("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", ""),
         "ISO-8859-15", 0, XmlReadResult::ErrorKind::WrongEncoding},
        {"UTF-32", inUnits(manyRecords("", ""), 4, false, true), "", 0,
         XmlReadResult::ErrorKind::WrongEncoding},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadOutcome whole = outcomeOf(c.text, c.expected, "");
        // No element of this name exists, so the stop path does not end the read and only changes
        // how the text is parsed.
        const ReadOutcome steps = outcomeOf(c.text, c.expected, "/R/Nowhere");
        EXPECT_EQ(whole.kind, c.kind) << whole.text;
        EXPECT_EQ(whole.records.size(), c.records);
        EXPECT_EQ(whole.error, steps.error);
        EXPECT_EQ(whole.kind, steps.kind);
        EXPECT_EQ(whole.text, steps.text);
        EXPECT_EQ(whole.declared, steps.declared);
        EXPECT_EQ(whole.records, steps.records);
        EXPECT_EQ(whole.numbers, steps.numbers);
    }
}

// The body of the payload lies in memory that can't be read: a read that stops after the
// header and looks at any byte of the body ends the process.
TEST(XmlReaderTest, AReadThatStopsInTheHeaderNeverLooksAtTheBody) {
#if defined(__unix__)
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Rounds 64 KiB up to whole pages, since access can be changed only for whole pages. With
    // pages of 4096 bytes this gives 16 pages, or 65536 bytes. The reader may look ahead that far,
    // and the 64 pages behind are closed to it.
    const std::size_t readable = ((std::size_t{64} * 1024 + page - 1) / page) * page;
    const std::size_t length = readable + 64 * page;
    void* memory =
        mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    char* bytes = static_cast<char*>(memory);
    const std::string header =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\n<Kovaro>\r\n<DatenTeil>\n"
        "<Nutzdatenblock>\n<NutzdatenHeader>\n<Empfaenger id=\"F\">2801</Empfaenger>\n"
        "</NutzdatenHeader>\n<Nutzdaten>\n";
    const std::string record = "<Daten>x</Daten>\n";
    std::copy(header.begin(), header.end(), bytes);
    // Fills the rest with records up to the last byte and cuts the last one off where the memory
    // ends. The elements opened in the header are never closed, so a read to the end could not
    // succeed either.
    for (std::size_t at = header.size(); at < length; at += record.size())
        std::copy_n(record.begin(), std::min(record.size(), length - at), bytes + at);
    // This has to come after the filling, as the pages can't be written any more from here on.
    ASSERT_EQ(mprotect(bytes + readable, length - readable, PROT_NONE), 0);
    XmlQuery root;
    const std::int32_t recipient = root.add(XmlQuery(kRecipient, 1));
    const std::int32_t kind = root.add(XmlQuery(kRecipient + "/@id", 1));
    // Runs with and without an expected encoding, as the check of the declaration must not need
    // more of the text either.
    for (const char* expected : {"ISO-8859-15", ""}) {
        SCOPED_TRACE(expected);
        // The full length is passed, the closed pages included, so that only the two limits keep
        // the read within the first part.
        const XmlReadResult result =
            readXml(bytes, static_cast<std::uint32_t>(length), root, "", nullptr, expected);
        EXPECT_FALSE(result.hasError()) << result.errorText();
        EXPECT_EQ(result.value(recipient), "2801");
        EXPECT_EQ(result.value(kind), "F");
    }
    // Comes after the last use of the results, whose reads were given this memory.
    munmap(memory, length);
#else
    GTEST_SKIP() << "no memory to protect here";
#endif
}

// When several prefixes are declared for one namespace, the one declared last is given: "a" first,
// then "b" on the inner element. The default namespace and an unknown one both give an empty
// string, so a caller can't tell them apart by that. The path "/A/B" matches the element a:A, as
// the prefix takes no part in the name.
TEST(XmlReaderTest, RecordsPrefixDeclarations) {
    const std::string text =
        "<a:A xmlns:a=\"urn:a\" xmlns=\"urn:d\"><B xmlns:a=\"urn:a\" xmlns:b=\"urn:a\"/></a:A>";
    XmlQuery root;
    root.add(XmlQuery("/A/B", 1));
    const XmlReadResult result = read(text, root);
    EXPECT_EQ(result.prefixFor("urn:a"), "b");
    EXPECT_EQ(result.prefixFor("urn:d"), "");
    EXPECT_EQ(result.prefixFor("urn:none"), "");
    EXPECT_TRUE(result.found(0));
}

TEST(XmlReaderTest, FailuresBeforeTheParseLeaveTheRead) {
    XmlQuery root;
    root.add(XmlQuery("/A[x]", 1));
    // A position that is no number is a fault of the caller's path and not of the document, so it
    // leaves the read as an exception and not as an error result.
    EXPECT_THROW(read("<A/>", root), boost::bad_lexical_cast);
    XmlQuery stopless;
    // The stop path is taken apart in the same way as the query paths, so an empty position in it
    // throws too, even with no query in the root.
    EXPECT_THROW(readXml("<A/>", 4, stopless, "/A[]"), boost::bad_lexical_cast);

    // An element name outside ISO-8859-15 can't be matched against 8-bit paths.
    XmlQuery any;
    any.add(XmlQuery("//B", 1));
    // The name is made of the euro sign, which ISO-8859-15 has, and a Chinese character, which it
    // has not. The read throws although the query asks for a different element.
    QERN_EXPECT_THROW_MESSAGE(
        read("<A><\xE2\x82\xAC\xE4\xB8\x80/></A>", any), XmlTranscodingError,
        testing::StartsWith("Fehler beim Transkodieren von Unicode zu ISO-8859-15. Nachricht: \""));
}

// Offsets have 32 bits, so a longer text is cut at 4294967295 bytes. A plain conversion would turn
// one byte more than that into 0 and six bytes more into 5, and the read would silently take
// almost nothing.
TEST(XmlReaderTest, AStringIsReadUpToTheLastOffsetTheReaderCanCountNeverWrapped) {
    constexpr std::uint64_t most = 0xFFFFFFFFu;
    const struct {
        // Kept in 64 bits so that the sizes beyond the limit can be written down on every
        // platform.
        std::uint64_t size;
        std::uint32_t want;
    } cases[] = {
        {0, 0}, {5, 5}, {most, 0xFFFFFFFFu}, {most + 1, 0xFFFFFFFFu}, {most + 6, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // A 32-bit size_t can't hold the sizes beyond the offsets.
        if (c.size > std::numeric_limits<std::size_t>::max()) continue;
        EXPECT_EQ(readableLength(static_cast<std::size_t>(c.size)), c.want);
    }
    // The form over a string view reads what the pointer form reads.
    const std::string text = "<A><B>1</B></A>";
    XmlQuery root;
    const std::int32_t b = root.add(XmlQuery("/A/B", 1));
    EXPECT_EQ(readXml(std::string_view(text), root).value(b), "1");
}

// Both helpers take the first match. The value resolves references and ends before the first child
// element, hence "x & ", while the fragment is the raw content with its tags.
TEST(XmlReaderTest, ReadsSingleValuesAndFragments) {
    const std::string text = "<A><B>x &amp; <i>y</i></B><B>2</B><C>c</C><kaputt></A>";
    EXPECT_EQ(readXmlValue(text, "/A/B"), "x & ");
    EXPECT_EQ(readXmlFragment(text, "/A/B"), "x &amp; <i>y</i>");
    // C ends before the kaputt tag, and the read ends with it, so the fault does not matter here.
    EXPECT_EQ(readXmlValue(text.data(), static_cast<std::uint32_t>(text.size()), "/A/C"), "c");
    // Cut off behind the first B: the read stops before it could see the cut.
    EXPECT_EQ(readXmlFragment(text.data(), 26, "/A/B"), "x &amp; <i>y</i>");
    // No D exists, so the search goes on to the fault, and these helpers report it as an exception
    // that names the path. Column 53 follows from 26 characters up to the first B, 8 each for the
    // second B, for C and for kaputt, and 2 that open the end tag.
    QERN_EXPECT_THROW_MESSAGE(readXmlValue(text, "/A/D"), XmlValueReadError,
                              "Fehler beim Lesen der XML-Daten (XPath: /A/D): Fehler bim Einlesen "
                              "der XML-Daten in Zeile 1 Spalte 53. Nachricht: \"expected end of "
                              "tag 'kaputt'\"");
    // In a well-formed text a path without a match is no failure and gives an empty string, the
    // same as an empty element would.
    EXPECT_EQ(readXmlValue("<A/>", "/A/D"), "");
}

// Comments and processing instructions are left out and the text around them is joined; CDATA
// sections count as text, and what is inside them is taken as it stands, so the brackets around
// the 0 remain. The first child element ends the value, so text behind it is lost: a D followed by
// 1 gives an empty string.
TEST(XmlReaderTest, AnElementsValueIsItsCharacterDataUpToItsFirstChildElement) {
    const struct {
        const char* content;
        const char* want;
    } cases[] = {
        {"0<!-- x -->9", "09"},
        {"<!-- x -->2801", "2801"},
        {"<?p x?>2801", "2801"},
        {"<![CDATA[28]]>01", "2801"},
        {"28<![CDATA[<0>]]>&amp;1", "28<0>&1"},
        {"1<D>2</D>", "1"},
        {"<D>2</D>1", ""},
        {"<!-- x --><D>2</D>1", ""},
        {"<!-- x -->", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        const std::string text =
            payload(std::string("<Empfaenger id=\"L\">") + c.content + "</Empfaenger>");
        XmlQuery root;
        const std::int32_t element = root.add(XmlQuery(kRecipient, 1));
        const std::int32_t id = root.add(XmlQuery(kRecipient + "/@id", 1));
        const XmlReadResult result = read(text, root, "ISO-8859-15");
        ASSERT_FALSE(result.hasError()) << result.errorText();
        EXPECT_EQ(result.value(element), c.want);
        // Checked in every case, since whatever stands inside the element must not move the span
        // of its attribute.
        EXPECT_EQ(result.value(id), "L");
    }
}

TEST(XmlReaderTest, ValuesReferToTheEntitiesTheDocumentDeclares) {
    const struct {
        const char* name;
        std::string text;
        const char* path;
        const char* want;
    } cases[] = {
        {"element", "<!DOCTYPE A [<!ENTITY r \"2801\">]><A>&r;</A>", "/A", "2801"},
        {"attribute", "<!DOCTYPE A [<!ENTITY k \"F\">]><A id=\"&k;\"/>", "/A/@id", "F"},
        {"with text and a predefined entity",
         "<!DOCTYPE A [<!ENTITY r \"28\">]><A>&r;01 &amp; &r;</A>", "/A", "2801 & 28"},
        {"character references, quotes and percent signs in the value",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>"
         "<!DOCTYPE A [<!ENTITY r \"&#xFC;&#x22;&#37;'\xFC\">]><A>&r;</A>",
         "/A", "\xFC\"%'\xFC"},
        {"the first declaration binds",
         "<!DOCTYPE A [<!ENTITY r \"1\"><!ENTITY r \"2\">]><A>&r;</A>", "/A", "1"},
        {"a parameter entity of the same name stays apart",
         "<!DOCTYPE A [<!ENTITY % r \"p\"><!ENTITY r \"g\">]><A>&r;</A>", "/A", "g"},
        {"beside an external subset that is never read",
         "<!DOCTYPE A SYSTEM \"nowhere.dtd\" [<!ENTITY r \"x\">]><A>&r;</A>", "/A", "x"},
    };
    // The row with character references goes through them one by one: hex FC is a u umlaut, hex 22
    // a double quote and decimal 37 a percent sign. The last two are written as references because
    // a plain quote would end the entity's value and a plain percent sign would begin a parameter
    // entity. An apostrophe and the byte FC follow as they are.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readXmlValue(c.text, c.path), c.want);
    }

    // A UTF-16 document's declarations are written again in its own encoding.
    const std::string ascii = "<!DOCTYPE A [<!ENTITY r \"\xFC\">]><A>&r;</A>";
    std::string utf16 = "\xFF\xFE";
    // Writes each byte as a little-endian unit with a zero high byte, behind the mark FF FE, so
    // the umlaut in the entity's value is the unit FC 00. The expected value is again the single
    // byte FC.
    for (const char ch : ascii) {
        utf16.push_back(ch);
        utf16.push_back('\0');
    }
    EXPECT_EQ(readXmlValue(utf16, "/A"), "\xFC");
}

// The fault is an attribute given twice in one tag. Here the foreign character appears only in the
// message, where it is replaced by a question mark, so the caller gets an ordinary parse error and
// keeps the first A. Foreign element names, as tested above and below, make the read throw
// instead.
TEST(XmlReaderTest, AParseErrorWhoseMessageHoldsAForeignCharacterIsAnErrorResult) {
    // The parser's message quotes the attribute's name, which ISO-8859-15 can't carry.
    const std::string text = "<R><A>1</A><A \xE4\xB8\x80=\"1\" \xE4\xB8\x80=\"2\"/></R>";
    XmlQuery root;
    const std::int32_t handle = root.add(XmlQuery("/R/A", -1));
    const XmlReadResult result = read(text, root);
    EXPECT_EQ(result.errorKind(), XmlReadResult::ErrorKind::ParseError);
    EXPECT_NE(result.errorText().find("'?'"), std::string::npos) << result.errorText();
    EXPECT_EQ(result.value(handle), "1");
}

TEST(XmlReaderTest, NamesThatDifferAreDifferentNames) {
    // U+FEFF, U+200C, U+200D and U+FE0F have no byte in ISO-8859-15: such a name fails the
    // read instead of passing for the name without them.
    for (const char* mark : {"\xEF\xBB\xBF", "\xE2\x80\x8C", "\xE2\x80\x8D", "\xEF\xB8\x8F"}) {
        // If such a mark were dropped on the way to ISO-8859-15, the first element would pass for
        // a B, and "/A/B" would give 1 instead of failing.
        SCOPED_TRACE(mark);
        const std::string text = std::string("<A><B") + mark + ">1</B" + mark + "><B>2</B></A>";
        XmlQuery root;
        root.add(XmlQuery("/A/B", 1));
        QERN_EXPECT_THROW_MESSAGE(
            read(text, root), XmlTranscodingError,
            testing::StartsWith("Fehler beim Transkodieren von Unicode zu ISO-8859-15. "));
    }
}

// An attribute's span has to be found in the text of the tag, whatever stands between the
// attributes: blanks and line breaks around the equals sign, either kind of quote, namespace
// declarations, a closing bracket inside a value. Names are compared whole, so "ab" is not "a",
// and a prefix is left out, so "p:a" answers to "@a". The expected texts are raw, with references
// unresolved.
TEST(XmlReaderTest, PairsEveryAttributeWithItsOwnNameInTheTag) {
    const struct {
        const char* tag;
        const char* a;
        const char* b;
    } cases[] = {
        {"<E a=\"1\" b=\"2\">", "1", "2"},
        {"<E\ta='1'\nb='2'>", "1", "2"},
        {"<E\r\n  a = \"1\"\t\tb\n=\n'2' >", "1", "2"},
        {"<E xmlns=\"urn:x\" a=\"1\" xmlns:p=\"urn:p\" b=\"2\"/>", "1", "2"},
        {"<E b=\"2\" a=\"1\">", "1", "2"},
        {"<E a=\"x>y\" b='it\"s'>", "x>y", "it\"s"},
        {"<E a='q&apos;s' b=\"&lt;&#62;\">", "q&apos;s", "&lt;&#62;"},
        {"<E a=\"\" b=''>", "", ""},
        {"<E p:a=\"1\" xmlns:p=\"urn:p\" b=\"2\">", "1", "2"},
        {"<E ab=\"no\" a=\"1\" bb=\"no\" b=\"2\">", "1", "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        std::string text = std::string("<R>") + c.tag;
        // Closes the element unless the tag already ends with a slash and a bracket, so a case may
        // be written in either form.
        if (text.back() == '>' && text[text.size() - 2] != '/') text += "</E>";
        text += "</R>";
        XmlQuery root;
        // Without a limit, a second match by mistake would show up as an extra entry in the list.
        const std::int32_t a = root.add(XmlQuery("/R/E/@a", -1));
        const std::int32_t b = root.add(XmlQuery("/R/E/@b", -1));
        const XmlReadResult result = read(text, root);
        ASSERT_FALSE(result.hasError()) << result.errorText();
        EXPECT_EQ(spansOf(result, a), std::vector<std::string>{c.a});
        EXPECT_EQ(spansOf(result, b), std::vector<std::string>{c.b});
    }
}

TEST(XmlReaderTest, PairsAttributesThatTheParserReportsOutOfTheTagsOrder) {
    const std::string latin9 = "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>";
    // Gives every E the attributes d and b with default values, so the parser reports attributes
    // that are not written in the tag. Such an attribute has no bytes of its own to point to: "@d"
    // finds nothing where only "a" is written, and a b written in the tag gives "2", not the
    // default "y".
    const std::string defaults = "<!DOCTYPE R [<!ATTLIST E d CDATA \"x\" b CDATA \"y\">]>";
    const struct {
        std::string text;
        const char* path;
        std::vector<std::string> want;
    } cases[] = {
        // Attributes that no query takes are passed over, also names beyond ASCII.
        {latin9 + "<R><E \xFC=\"1\" a=\"2\" \xE4=\"3\" b=\"4\"/></R>", "/R/E/@b", {"4"}},
        {"<R><E \xC3\xBC=\"1\" a=\"2\" b=\"4\"/></R>", "/R/E/@a", {"2"}},
        // Defaulted attributes have no span of their own.
        {defaults + "<R><E a=\"1\" b=\"2\"/></R>", "/R/E/@b", {"2"}},
        {defaults + "<R><E a=\"1\"/></R>", "/R/E/@d", {}},
        {defaults + "<R><E a=\"1\" b=\"2\"/></R>", "/R/E//", {"1", "2"}},
        {defaults + "<R><E xmlns:p=\"urn:p\" p:d=\"1\"/></R>", "//@d", {"1"}},
    };
    // The path "/R/E//" shows that a gap at the end takes attributes as well as elements: it gives
    // the two that are written and leaves out the defaulted d. In the last case "//@d" finds p:d,
    // which is written, and not the default of the same local name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        XmlQuery root;
        const std::int32_t handle = root.add(XmlQuery(c.path, -1));
        const XmlReadResult result = read(c.text, root);
        ASSERT_FALSE(result.hasError()) << result.errorText();
        EXPECT_EQ(spansOf(result, handle), c.want);
    }
}

// The span keeps the references as they are written, and value() resolves them when asked: hex 41
// is A and decimal 66 is B.
TEST(XmlReaderTest, AttributeValuesAreRawSpansResolvedOnDemand) {
    const std::string text = "<A v=\"a &amp; b\" w=\"&#x41;&#66;\"/>";
    XmlQuery root;
    const std::int32_t v = root.add(XmlQuery("/A/@v", 1));
    const std::int32_t w = root.add(XmlQuery("//@w", 1));
    const XmlReadResult result = read(text, root);
    EXPECT_EQ(spanOf(result, v), "a &amp; b");
    EXPECT_EQ(result.value(v), "a & b");
    EXPECT_EQ(result.value(w), "AB");
}

// The bad position throws while the paths are taken apart, before any of the text is read. The
// holder must then be as good as new, so that the next read with it starts at the beginning and
// finds the B. The length 15 is the whole text.
TEST(XmlReaderTest, AHeldStateStartsAfreshAfterAReadThatFailedBeforeTheParse) {
    const std::string text = "<A><B>1</B></A>";
    XmlReaderStateHolder holder;
    XmlQuery bad;
    bad.add(XmlQuery("/A/B[x]", 1));
    EXPECT_THROW(readXml(text.data(), 15, bad, "", &holder), boost::bad_lexical_cast);
    XmlQuery good;
    const std::int32_t b = good.add(XmlQuery("/A/B", 1));
    const XmlReadResult result = readXml(text.data(), 15, good, "", &holder);
    EXPECT_FALSE(result.hasError()) << result.errorText();
    EXPECT_EQ(result.value(b), "1");
}

}  // namespace
}  // namespace qern::util::xml
