// The reader finds the places of a document by following its markup in the bytes, where
// the encoding allows it, and from the parser's offsets everywhere else. Both ways must
// find the same places, and report the same errors, on every document.

#include "tests/support/ReadPlaces.h"
#include "util/xml/XmlReaderStateHolder.h"
#include "util/xml/detail/XmlDocumentEncoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qern::util::xml {
namespace {

using testing::describeEveryPlace;
using testing::describeTransformation;

// Reads with the parser's offsets while it lives.
class ParserOffsets {
public:
    ParserOffsets() { alwaysCountParserOffsets(true); }
    ~ParserOffsets() { alwaysCountParserOffsets(false); }
    ParserOffsets(const ParserOffsets&) = delete;
    ParserOffsets& operator=(const ParserOffsets&) = delete;
};

std::string utf16(const std::string& ascii, bool bigEndian, bool mark) {
    std::string bytes;
    if (mark) bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : ascii) {
        if (bigEndian) bytes.push_back('\0');
        bytes.push_back(c);
        if (!bigEndian) bytes.push_back('\0');
    }
    return bytes;
}

const std::vector<std::string>& documents() {
    static const std::vector<std::string> made = [] {
        std::vector<std::string> texts = {
            "<a><b>1</b><b x='2'>3</b><c/></a>",
            "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\n<a>\xE4<b>\xFC</b></a>",
            "<?xml version='1.0' encoding='UTF-8'?><a>gr\xC3\xBC\xC3\x9F<b y=\"\xC3\xA9\"/></a>",
            "\xEF\xBB\xBF<a><b>mark, no declaration</b></a>",
            "\xEF\xBB\xBF<?xml version=\"1.0\"?><a><b>mark and declaration</b></a>",
            // What may hold "<", ">", "/" and quotes without being a tag.
            "<a><!-- <b>no</b> \"'> --><b>1</b><?pi <b> ?><b><![CDATA[<b>]]]]></b></a>",
            "<a x=\"&gt;/>\" y='\"'><b z=\"/\">1</b><b z='>'/><b/></a>",
            "<a><b >1</b ><b\n\tx = '2' >3</b\n></a>",
            // Tags and texts longer than the blocks of bytes the scans compare at once,
            // with the quotes and the ">" of a value beyond the first block.
            std::string("<Wurzelelement><Feldidentifikator mitLangemNamen=\"Zeile12 > 2\" ") +
                "zweites='\"/>' drittes=\"'\">Ein Text, laenger als zwei Bloecke, mit > und " +
                "\"Anfuehrung\" darin</Feldidentifikator><Leer   lang=\"x>y\"    />" +
                "</Wurzelelement       >",
            std::string("<!DOCTYPE a [\n<!ENTITY e \"]>'\">\n<!-- ]> ' -->\n<?p ]>?>\n") +
                "<!ATTLIST b x CDATA 'd>'>\n]>\n<a><b>&e;</b><b/><b x='1'>&e;&amp;</b></a>",
            "<!DOCTYPE a SYSTEM \"no[t]>\"><a><b>1</b></a>",
            // Where a declaration may begin, the parser takes a NUL for the end of the
            // internal subset and of the document type declaration.
            std::string("<!DOCTYPE a [<!ENTITY e \"v\">\n") + '\0' +
                "<?p ]> ?><a><b x=']>'>&e;</b></a>",
            "<?xml-stylesheet href=\"a>b\"?><!--x--><a><b>1</b></a><!-- <c> --><?q ?>",
            // A declaration's values are quoted, a processing instruction's text is not.
            "<?xml version=\"1.0?><!--\" encoding='ISO-8859-15'?><a><b>1</b></a><!-- -->",
            "<?xml version=\"1.0\"?><?p \"?><a><b>no</b></a><!-- \"?> --><a><b>1</b></a>",
            "<a>\r\n<b>1\r2</b>\r\n<b>&#60;c&#62;</b></a>",
            "<p:a xmlns:p=\"urn:p\" xmlns=\"urn:d\"><p:b p:x=\"1\">2</p:b><b>3</b></p:a>",
            // Faults the parser finds part-way: what came before them stays.
            "<a><b>1</b><b>2</c></a>",
            "<a><b>1</b><!-- -- --><b>2</b></a>",
            "<a><b x='1' x='2'>1</b></a>",
            "<a><b>1</b></a><a/>",
            "<a><b>1</b>",
            "<a><b>1</b><b x='<'>2</b></a>",
            // Encodings whose markup is not followed in the bytes.
            "<?xml version=\"1.0\" encoding=\"windows-1250\"?><a><b>\x9A</b></a>",
            "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>",
        };
        const std::string wide =
            "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a><b x='>'>1</b>"
            "<!-- <b> --><b/></a>";
        texts.push_back(utf16(wide, false, true));
        texts.push_back(utf16(wide, true, true));
        texts.push_back(utf16("<a><b>no mark</b><b/></a>", false, false));
        texts.push_back(utf16("<a><b>no mark</b><b/></a>", true, false));
        texts.push_back(
            utf16(std::string("<!DOCTYPE a [") + '\0' + "<a><b>1</b></a>", false, true));
        return texts;
    }();
    return made;
}

TEST(XmlReaderPlacesTest, FollowingTheMarkupFindsThePlacesTheParserOffsetsFind) {
    for (const std::string& text : documents()) {
        for (const std::string expected : {"", "ISO-8859-15", "UTF-8"}) {
            SCOPED_TRACE("expected '" + expected + "' in " + text);
            const std::string followed = describeEveryPlace(text, expected);
            std::string counted;
            {
                const ParserOffsets offsets;
                counted = describeEveryPlace(text, expected);
            }
            EXPECT_EQ(followed, counted);
        }
    }
}

// The parser leaves a UTF-8 mark out of its offsets, also before a declaration; the ">"
// that ends the declaration stood where a root tag as long as the mark would end, and every
// place was taken three bytes too early.
TEST(XmlReaderPlacesTest, AMarkBeforeADeclarationShiftsNoPlace) {
    const std::string text = "\xEF\xBB\xBF<?xml version=\"1.0\"?><a><b>one</b></a>";
    const auto value = [&] {
        XmlQuery root;
        const std::int32_t handle = root.add(XmlQuery("/a/b", 1));
        return readXml(text, root).value(handle);
    };
    EXPECT_EQ(value(), "one");
    const ParserOffsets offsets;
    EXPECT_EQ(value(), "one");
}

TEST(XmlReaderPlacesTest, TransformationsWriteTheSameEitherWay) {
    for (const std::string& text : documents()) {
        SCOPED_TRACE(text);
        const std::string followed = describeTransformation(text);
        const ParserOffsets offsets;
        EXPECT_EQ(followed, describeTransformation(text));
    }
}

// A read that stops in an empty element, or between two tags, and the reads that go on
// from there.
TEST(XmlReaderPlacesTest, ReadsThatGoOnFromAStopFindTheSamePlaces) {
    const std::string text = "<a><h><b x='1'/></h><!-- > --><d><b>2</b><b x='3'/><b>4</b></d></a>";
    for (const char* stopPath : {"/a/h/b", "/a/d", "/a/d/b[2]"}) {
        SCOPED_TRACE(stopPath);
        const auto readOnAndOn = [&] {
            XmlReaderStateHolder holder;
            return describeEveryPlace(text, "", stopPath, &holder) + "|" +
                   describeEveryPlace(text, "", "", &holder);
        };
        const std::string followed = readOnAndOn();
        const ParserOffsets offsets;
        EXPECT_EQ(followed, readOnAndOn());
    }
}

TEST(XmlReaderPlacesTest, FollowsTheMarkupOnlyInEncodingsWhoseAsciiBytesAreAscii) {
    struct Case {
        std::string text;
        std::string expected;
        bool followable;
    };
    const std::vector<Case> cases = {
        {"<a/>", "", true},
        {"<?xml version=\"1.0\"?><a/>", "", true},
        {"<?xml version=\"1.0\" encoding = 'iso-8859-15' ?><a/>", "", true},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", "", true},
        {"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a/>", "", false},
        {"<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?><a/>", "", false},
        {"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>", "", false},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"", "", false},
        {"<?xml version=\"1.0\" encoding=UTF-8?><a/>", "", false},
        // Only behind a plain declaration: the parser reads some faulty ones on past their
        // first "?>".
        {"<?xml version='1.0' standalone='yes'?><a/>", "", true},
        {"<?xml-stylesheet href='a?>'?><a/>", "", true},
        {"<?xml version=\"1.0?>\" encoding='UTF-8'?><a/>", "", false},
        {std::string("<?xml version\0\0=\"1.0\"?><a/>", 24), "", false},
        {"<?xml version='1.0' standalone='maybe'?><a/>", "", false},
        {"<?xml version='1.0' encoding='UTF-8' version='1.0'?><a/>", "", false},
        {"<?xml version='1.0'encoding='UTF-8'?><a/>", "", false},
        {"<?xml version='1.0' encoding='Shift_JIS'?><a/>", "ISO-8859-15", true},
        {"\xEF\xBB\xBF<a/>", "ISO-8859-15", false},
        {utf16("<?xml version='1.0' encoding='ISO-8859-1'?><a/>", false, true), "", false},
        {"\x4C\x6F\xA7\x94\x93\x40", "", false},
        {utf16("<a/>", false, true), "", true},
        {utf16("<a/>", true, false), "", true},
        {"<a/>", "Shift_JIS", false},
        {"<a/>", "UTF-16", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("expected '" + c.expected + "' in " + c.text);
        EXPECT_EQ(
            markupFollowable(c.text.data(), static_cast<std::uint32_t>(c.text.size()), c.expected),
            c.followable);
    }
}

}  // namespace
}  // namespace qern::util::xml
