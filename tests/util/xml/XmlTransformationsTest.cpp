#include "util/xml/XmlTransformations.h"

#include "util/xml/XmlReader.h"

#include "tests/util/ExpectThrow.h"

#include <gtest/gtest.h>
#include <boost/lexical_cast.hpp>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qern::util::xml {
namespace {

TEST(XmlTransformationsTest, ReplacesTheContentOfEveryElementAtThePath) {
    const struct {
        const char* text;
        const char* path;
        const char* value;
        const char* want;
    } cases[] = {
        {"<A><B>old</B><C/><B>y</B></A>", "/A[1]/B", "x", "<A><B>x</B><C/><B>x</B></A>"},
        {"<A><B>old</B><C/><B>y</B></A>", "/A/B[2]", "x", "<A><B>old</B><C/><B>x</B></A>"},
        {"<A><B/></A>", "/A[1]/B", "x", "<A><B>x</B></A>"},
        {"<A><B  /></A>", "/A/B", "x", "<A><B  >x</B></A>"},
        {"<A><B k=\"a/b\"/></A>", "/A/B", "x", "<A><B k=\"a/b\">x</B></A>"},
        {"<A><p:B xmlns:p=\"urn:p\"/></A>", "/A/B", "x", "<A><p:B xmlns:p=\"urn:p\">x</p:B></A>"},
        {"<A><B/></A>", "/A[1]/B", "", "<A><B/></A>"},
        {"<A><B></B></A>", "/A[1]/B", "x", "<A><B>x</B></A>"},
        {"<A><B>1<D>2</D></B></A>", "/A[1]/B", "x", "<A><B>x</B></A>"},
        {"<A><B>1</B></A>", "/A/B/@id", "x", "<A><B>1</B></A>"},
        {"<A><B>1</B></A>", "//B", "<i>&amp;</i>", "<A><B><i>&amp;</i></B></A>"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\r\n<!-- c -->\n<A>\xFC<?p d?>"
         "<B>alt</B>\r\n</A>\n<!-- e -->",
         "/A/B", "neu",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\r\n<!-- c -->\n<A>\xFC<?p d?>"
         "<B>neu</B>\r\n</A>\n<!-- e -->"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + c.path);
        EXPECT_EQ(transformXml(c.text, c.path, c.value), c.want);
    }
}

TEST(XmlTransformationsTest, NestedMatchesAndSeveralEntriesGiveWellFormedOutput) {
    const struct {
        const char* text;
        std::vector<std::pair<const char*, const char*>> entries;
        const char* want;
    } cases[] = {
        // The outermost match's content is replaced; the matches inside it are not written.
        {"<A><B>1<B>2</B>3</B></A>", {{"//B", "x"}}, "<A><B>x</B></A>"},
        {"<B><B/></B>", {{"//B", "x"}}, "<B>x</B>"},
        {"<A><B><C><B/></C></B><B/></A>", {{"//B", "x"}}, "<A><B>x</B><B>x</B></A>"},
        // Of several entries for one element, the first in the caller's order wins.
        {"<A><B/></A>", {{"/A/B", "x"}, {"//B", "y"}}, "<A><B>x</B></A>"},
        {"<A><B>old</B></A>", {{"//B", "y"}, {"/A/B", "x"}}, "<A><B>y</B></A>"},
        {"<A><B>old</B></A>", {{"/A", "a"}, {"/A/B", "b"}}, "<A>a</A>"},
        // An entry that leaves the element as it is still keeps the others out of it.
        {"<A><B/></A>", {{"/A/B", ""}, {"//B", "y"}}, "<A><B/></A>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        XmlTransformations transformations;
        for (const auto& [path, value] : c.entries)
            transformations.add(path, value);
        const std::string text = c.text;
        std::string output;
        const XmlReadResult result = readXml(text.data(), static_cast<std::uint32_t>(text.size()),
                                             XmlQuery(), transformations, output);
        ASSERT_FALSE(result.hasError()) << result.errorText();
        EXPECT_EQ(output, c.want);
    }
}

TEST(XmlTransformationsTest, AReopenedEmptyElementIsClosedWithTheNameItsTagWrites) {
    // The name in the document's own bytes: UTF-8 here, where "\xC3\xA4" is one letter.
    EXPECT_EQ(transformXml("<A><B\xC3\xA4/></A>", "/A/B\xE4", "x"),
              "<A><B\xC3\xA4>x</B\xC3\xA4></A>");
    EXPECT_EQ(transformXml("<A><p:B xmlns:p=\"urn:p\"\t/></A>", "/A/B", "x"),
              "<A><p:B xmlns:p=\"urn:p\"\t>x</p:B></A>");
    // A name that only differs by a character ISO-8859-15 can't carry is no match; the read
    // fails instead of writing an end tag that closes another name.
    EXPECT_THROW(transformXml("<A><B\xEF\xBB\xBF/><B/></A>", "/A[1]/B", "x"), std::runtime_error);
    // UTF-16: the markup around the new content is written in units of two bytes.
    const auto utf16 = [](const std::string& ascii) {
        std::string wide = "\xFF\xFE";
        for (const char ch : ascii) {
            wide.push_back(ch);
            wide.push_back('\0');
        }
        return wide;
    };
    std::string value = "z";
    value.push_back('\0');
    EXPECT_EQ(transformXml(utf16("<A><B/></A>"), "/A/B", value), utf16("<A><B>z</B></A>"));
}

class Upper : public ITransformationFunction {
public:
    std::string transform(const std::string& value) override {
        seen += "[" + value + "]";
        std::string upper = value;
        for (char& ch : upper)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return upper;
    }
    std::string seen;
};

TEST(XmlTransformationsTest, CallsTheFunctionsWithTheRawOldContentAndKeepsReading) {
    const std::string text = "<A><B>a&amp;b</B><B/><C>c</C><B>q</B></A>";
    Upper upper;
    XmlTransformations transformations;
    EXPECT_EQ(transformations.add("/A/B", upper), 0);
    EXPECT_EQ(transformations.add("/A/C", "z"), 1);
    XmlQuery root;
    const std::int32_t c = root.add(XmlQuery("/A/C", 1));
    std::string output = "vorher:";
    const XmlReadResult result = readXml(text.data(), static_cast<std::uint32_t>(text.size()), root,
                                         transformations, output);
    EXPECT_FALSE(result.hasError()) << result.errorText();
    // The limited query stops the read after C; the rest is copied as it stands.
    EXPECT_EQ(output, "vorher:<A><B>A&AMP;B</B><B/><C>z</C><B>q</B></A>");
    EXPECT_EQ(upper.seen, "[a&amp;b][]");
    EXPECT_EQ(result.value(c), "c");
}

TEST(XmlTransformationsTest, FailuresBecomeTheTransformationError) {
    QERN_EXPECT_THROW_MESSAGE(transformXml("<A><B>x</B><kaputt></A>", "/A/B", "y"),
                              XmlTransformError,
                              "Fehler beim Transformieren der XML-Daten (XPath: /A/B): Fehler bim "
                              "Einlesen der XML-Daten in Zeile 1 Spalte 22. Nachricht: "
                              "\"expected end of tag 'kaputt'\"");
    EXPECT_THROW(transformXml("<A/>", "/A[x]", "y"), boost::bad_lexical_cast);
}

}  // namespace
}  // namespace qern::util::xml
