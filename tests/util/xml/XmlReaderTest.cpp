#include "util/xml/XmlReader.h"

#include <gtest/gtest.h>
#include <boost/lexical_cast.hpp>

#include <string>
#include <vector>

namespace qern::util::xml {
namespace {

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

XmlReadResult read(const std::string& text, const XmlQuery& root,
                   const std::string& expected = std::string()) {
    return readXml(text.data(), static_cast<std::uint32_t>(text.size()), root, "", nullptr,
                   expected);
}

std::string spanOf(const XmlReadResult& result, std::int32_t handle) {
    const char* start = nullptr;
    std::uint32_t length = 0;
    if (!result.fragment(handle, start, length)) return "(none)";
    return std::string(start, length);
}

std::vector<std::string> spansOf(const XmlReadResult& result, std::int32_t handle) {
    std::vector<std::string> spans;
    for (const XmlFragment& f : result.fragments(handle))
        spans.emplace_back(f.start, f.length);
    return spans;
}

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

TEST(XmlReaderTest, RecordsSpansByPositionGapAndLimit) {
    const std::string text = "<A><B>1</B><D>d</D><B>2<C>c1</C></B><X><B>3</B></X><E/><F></F></A>";
    const struct {
        const char* path;
        std::int32_t maxCount;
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
        const std::int32_t handle = root.add(XmlQuery(c.path, c.maxCount));
        const XmlReadResult result = read(text, root);
        ASSERT_FALSE(result.hasError()) << result.errorText();
        EXPECT_EQ(spansOf(result, handle), c.want);
        EXPECT_EQ(result.count(handle), c.want.size());
        EXPECT_EQ(result.found(handle), !c.want.empty());
    }
}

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

TEST(XmlReaderTest, GroupsChildMatchesPerMatchOfTheirParent) {
    const std::string text =
        "<Q><F><N>1</N><T>eins</T></F><F><N>2</N></F><H/><F><T>drei</T><T>drei-b</T></F></Q>";
    XmlQuery records("/Q[1]/F", -1);
    const std::int32_t number = records.add(XmlQuery("N", -1));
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
    EXPECT_FALSE(groups[1].found(textChild));
    EXPECT_EQ(groups[1].value(textChild), "");
    EXPECT_FALSE(groups[2].found(number));
    EXPECT_EQ(groups[2].values(textChild), (std::vector<std::string>{"drei", "drei-b"}));
    EXPECT_EQ(groups[2].indexOf("/T"), textChild);
    EXPECT_EQ(groups[2].indexOf("T"), -1);
    EXPECT_FALSE(groups[0].hasError());
    EXPECT_EQ(result.subResult(handle).value(number), "1");
}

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
        EXPECT_EQ(none.errorKind(), XmlReadResult::kNoResults);
        EXPECT_EQ(none.errorText(), "No results");
        EXPECT_TRUE(result.subResults(handle).empty());
    }
    EXPECT_FALSE(result.found(7));
    EXPECT_EQ(result.value(7), "");
}

TEST(XmlReaderTest, ALimitedQueryWithChildrenOwnsOnlyTheGroupsOfItsMatches) {
    const std::string text = "<Q><F><N>1</N></F><F><N>2</N></F></Q>";
    XmlQuery records("/Q/F", 1);
    const std::int32_t number = records.add(XmlQuery("N", -1));
    XmlQuery root;
    const std::int32_t handle = root.add(records);
    const XmlReadResult result = read(text, root);
    const std::vector<XmlReadResult> groups = result.subResults(handle);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].values(number), std::vector<std::string>{"1"});
}

}  // namespace
}  // namespace qern::util::xml
