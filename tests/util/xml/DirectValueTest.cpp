// Values decoded from their bytes without a parse: what the direct road answers must be
// what the parse of the same fragment gives, and whatever it can't decide for certain is
// left to the parse, which keeps every error as it is.

#include "util/xml/detail/DirectValue.h"
#include "util/xml/detail/FragmentResolution.h"

#include "util/xml/XmlReadResult.h"
#include "util/xml/XmlReader.h"
#include "util/xml/detail/XmlValueTranscoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace qern::util::xml {
namespace {

// Builds the converter for a pair of encodings. A failure is only recorded here, since a function
// that returns a value can't use ASSERT; callers must therefore check the pointer before they use
// it.
std::shared_ptr<const XmlValueTranscoder> transcoder(const char* source, const char* output) {
    std::string failed;
    auto made = XmlValueTranscoder::make(source, output, failed);
    EXPECT_TRUE(made) << failed;
    return made;
}

// Gives the value the full parse finds, the yardstick for the direct road. An error comes back as
// text starting with "failed: ", so a comparison shows the message instead of the exception ending
// the test.
std::string parsed(const std::string& fragment, const XmlValueTranscoder& transcoder,
                   const XmlDeclaredEntities* entities = nullptr) {
    try {
        return parseXmlFragment("/P", fragment.data(), static_cast<std::uint32_t>(fragment.size()),
                                transcoder, entities);
    } catch (const std::runtime_error& e) {
        return std::string("failed: ") + e.what();
    }
}

// Tries the direct road. False means that it leaves the fragment to the parse, not that the
// fragment is wrong, and the value is then of no use.
bool direct(const std::string& fragment, const XmlValueTranscoder& transcoder, std::string& value,
            const XmlDeclaredEntities* entities = nullptr) {
    return detail::resolveDirectly(fragment.data(), static_cast<std::uint32_t>(fragment.size()),
                                   transcoder, entities, value);
}

// A character made by a reference is plain data and isn't read again: "&#38;amp;" gives "&amp;",
// not "&". For the same reason a written CR before "&#10;" makes two line ends, while a written CR
// LF makes one.
TEST(DirectValueTest, DecodesReferencesLineEndsAndCharactersAsTheParseDoes) {
    const struct {
        // The source encoding says how the fragment's bytes are read, the output encoding how the
        // value is written. Byte 0xA4 is the euro sign in ISO-8859-15 but the currency sign in
        // ISO-8859-1, so towards UTF-8 it becomes E2 82 AC from the one and C2 A4 from the other.
        // References name characters independently of the source, which is why US-ASCII input can
        // still yield 0xFC.
        const char* source;
        const char* output;
        std::string fragment;
        std::string want;
    } cases[] = {
        {"ISO-8859-15", "ISO-8859-15", "a &amp; b &lt;c&gt; &quot;d&apos;", "a & b <c> \"d'"},
        {"ISO-8859-15", "ISO-8859-15", "&#65;&#x42;&#x4a;&#x4B;&#0067;", "ABJKC"},
        {"ISO-8859-15", "ISO-8859-15", "&#60;b/&#62;&#38;amp;", "<b/>&amp;"},
        {"ISO-8859-15", "ISO-8859-15", "a\r\nb\rc\r\r\nd\r", "a\nb\nc\n\nd\n"},
        // A referred carriage return is kept; only the written one is a line end.
        {"ISO-8859-15", "ISO-8859-15", "a&#13;b&#13;&#10;c\r&#10;d", "a\rb\r\nc\n\nd"},
        {"ISO-8859-15", "ISO-8859-15", "\t&#9;\n&#x85;\x85", "\t\t\n\x85\x85"},
        {"ISO-8859-15", "ISO-8859-15", "]]&gt; ]&#93;> ]]&#62; ] ]>", "]]> ]]> ]]> ] ]>"},
        {"ISO-8859-15", "ISO-8859-15", "\xA4&#x20AC;&#x160;&#x178;&#xFC;", "\xA4\xA4\xA6\xBE\xFC"},
        {"ISO-8859-15", "ISO-8859-1", "&amp;\xFC\xE4", "&\xFC\xE4"},
        {"ISO-8859-1", "ISO-8859-15", "\xFC&#xA3;&#x153;", "\xFC\xA3\xBD"},
        {"ISO-8859-1", "ISO-8859-1", "\xA4\xBD&#xBE;", "\xA4\xBD\xBE"},
        {"ISO-8859-15", "UTF-8", "\xA4\xFC&amp;", "\xE2\x82\xAC\xC3\xBC&"},
        {"ISO-8859-1", "UTF-8", "\xA4&#x10FFFF;", "\xC2\xA4\xF4\x8F\xBF\xBF"},
        {"UTF-8", "ISO-8859-15", "\xC3\xBC&amp;\xE2\x82\xAC&#x20AC;", "\xFC&\xA4\xA4"},
        {"UTF-8", "UTF-8", "\xC3\xBC&#x1F600;\xF0\x9F\x98\x80&#xFFFD;",
         "\xC3\xBC\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xEF\xBF\xBD"},
        {"UTF-8", "UTF-8", "\xEF\xBB\xBF&#xFEFF;\r\n", "\xEF\xBB\xBF\xEF\xBB\xBF\n"},
        {"US-ASCII", "ISO-8859-15", "x &#xFC; &#x20AC;", "x \xFC \xA4"},
        {"UTF-8", "US-ASCII", "x &amp; &#126;", "x & ~"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " to " + c.output + ": " + c.fragment);
        const auto pair = transcoder(c.source, c.output);
        ASSERT_TRUE(pair);
        // The parse is held to the table first, so that a wrong expectation isn't blamed on the
        // direct road.
        EXPECT_EQ(parsed(c.fragment, *pair), c.want);
        std::string value;
        ASSERT_TRUE(direct(c.fragment, *pair, value));
        EXPECT_EQ(value, c.want);
    }
}

// The rows cover markup, names that aren't predefined, malformed references, characters XML
// forbids, broken UTF-8, characters the output encoding lacks, and encodings the direct road
// doesn't take. In the last group even a plain "&amp;" is declined. "&#xA4;" belongs to those the
// output lacks: ISO-8859-15 has the euro sign at that byte, so U+00A4 has no place in it, and
// copying the number as a byte would give the wrong character.
TEST(DirectValueTest, LeavesToTheParseWhatItCantDecideForCertain) {
    const struct {
        const char* source;
        const char* output;
        // A string rather than a pointer, because the UTF-16 row contains zero bytes and is built
        // with its length.
        std::string fragment;
    } cases[] = {
        {"ISO-8859-15", "ISO-8859-15", "a<b/>c"},
        {"ISO-8859-15", "ISO-8859-15", "<![CDATA[x]]>"},
        {"ISO-8859-15", "ISO-8859-15", "a<!--c-->b"},
        {"ISO-8859-15", "ISO-8859-15", "a]]>b"},
        {"ISO-8859-15", "ISO-8859-15", "&nbsp;"},
        {"ISO-8859-15", "ISO-8859-15", "&AMP;"},
        {"ISO-8859-15", "ISO-8859-15", "&amp"},
        {"ISO-8859-15", "ISO-8859-15", "& amp;"},
        {"ISO-8859-15", "ISO-8859-15", "&#X41;"},
        {"ISO-8859-15", "ISO-8859-15", "&#x;"},
        {"ISO-8859-15", "ISO-8859-15", "&#;"},
        {"ISO-8859-15", "ISO-8859-15", "&#65"},
        {"ISO-8859-15", "ISO-8859-15", "&#6A;"},
        // 2^32 + 65: a sum kept in 32 bits would make it "A".
        {"ISO-8859-15", "ISO-8859-15", "&#4294967361;"},
        {"ISO-8859-15", "ISO-8859-15", "&#x110000;"},
        {"ISO-8859-15", "ISO-8859-15", "&#0;"},
        {"ISO-8859-15", "ISO-8859-15", "&#1;"},
        {"ISO-8859-15", "ISO-8859-15", "\x01"},
        {"UTF-8", "UTF-8", "&#xD800;"},
        {"UTF-8", "UTF-8", "&#xFFFE;"},
        {"UTF-8", "UTF-8", "&#xFFFF;"},
        {"UTF-8", "UTF-8", "\xED\xA0\x80"},
        {"UTF-8", "UTF-8", "\xEF\xBF\xBE"},
        {"UTF-8", "UTF-8", "\xC0\xAF"},
        {"UTF-8", "UTF-8", "\xE0\x80\xAF"},
        {"UTF-8", "UTF-8", "\xF4\x90\x80\x80"},
        {"UTF-8", "UTF-8", "a\xC3"},
        {"UTF-8", "UTF-8", "\xC3x"},
        {"UTF-8", "UTF-8", "\x80"},
        {"US-ASCII", "ISO-8859-15", "\xFC"},
        {"ISO-8859-15", "ISO-8859-15", "&#x141;"},
        {"ISO-8859-15", "ISO-8859-15", "&#xA4;"},
        {"ISO-8859-15", "ISO-8859-1", "\xA4"},
        {"ISO-8859-15", "ISO-8859-1", "&#x20AC;"},
        {"ISO-8859-1", "ISO-8859-15", "\xBD"},
        {"UTF-8", "ISO-8859-15", "\xEF\xBB\xBF"},
        {"UTF-8", "ISO-8859-15", "&#x200B;"},
        {"UTF-8", "US-ASCII", "\xC3\xBC"},
        {"UTF-16LE", "ISO-8859-15", std::string("&\0a\0m\0p\0;\0", 10)},
        {"windows-1252", "ISO-8859-15", "&amp;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " to " + c.output + ": " + c.fragment);
        const auto pair = transcoder(c.source, c.output);
        ASSERT_TRUE(pair);
        std::string value;
        // The value is printed on failure to show what was decoded by mistake.
        EXPECT_FALSE(direct(c.fragment, *pair, value)) << value;
    }
}

// A value is copied in runs of plain bytes: whatever needs more than a copy must be found
// wherever it lies, at the start, in the middle or at the end, and the runs around it kept.
TEST(DirectValueTest, FindsWhatNeedsMoreThanACopyAnywhereInAValue) {
    const auto latin9 = transcoder("ISO-8859-15", "ISO-8859-15");
    const auto fromUtf8 = transcoder("UTF-8", "ISO-8859-15");
    ASSERT_TRUE(latin9 && fromUtf8);
    const struct {
        // The rows only borrow the converters; the two shared pointers above keep them alive for
        // the whole test.
        const XmlValueTranscoder* pair;
        std::string inserted;
        // Whether the direct road must answer. The surrounding bytes are plain, so the inserted
        // text alone decides: "]]" stays harmless because x or y stands next to it, and never ">".
        bool direct;
    } cases[] = {
        {latin9.get(), "&amp;", true},
        {latin9.get(), "&#x20AC;", true},
        {latin9.get(), "\r\n", true},
        {latin9.get(), "\t\n", true},
        {latin9.get(), ">", true},
        {latin9.get(), "]]", true},
        {latin9.get(), "\xA4\xFF", true},
        {latin9.get(), "\x7F", true},
        {latin9.get(), "<b/>", false},
        {latin9.get(), "<", false},
        {latin9.get(), "]]>", false},
        {latin9.get(), "\x01", false},
        {latin9.get(), "&nbsp;", false},
        {fromUtf8.get(), "\xC3\xBC", true},
        {fromUtf8.get(), "\xE2\x82\xAC", true},
        {fromUtf8.get(), "\xFC", false},
    };
    for (const auto& c : cases) {
        // The inserted text starts at each offset from 0 to 17, with tails that end it at once or
        // lie just below, at and above eight bytes. That makes 90 fragments for each row, so a run
        // that is copied too far or cut too short shows up wherever it happens.
        for (std::size_t before = 0; before <= 17; ++before) {
            for (const std::size_t after : {0, 1, 7, 8, 9}) {
                const std::string fragment =
                    std::string(before, 'x') + c.inserted + std::string(after, 'y');
                SCOPED_TRACE(fragment);
                std::string value;
                EXPECT_EQ(direct(fragment, *c.pair, value), c.direct);
                if (c.direct) {
                    // The parse gives the expected value, since the fragments are put together in
                    // the loop.
                    EXPECT_EQ(value, parsed(fragment, *c.pair));
                }
            }
        }
    }
}

// A document may declare the predefined names again; the parse then resolves them by the
// declaration, so the direct road must not answer for them.
TEST(DirectValueTest, PredefinedNamesThatTheDocumentDeclaresGoToTheParse) {
    const auto latin9 = transcoder("ISO-8859-15", "ISO-8859-15");
    ASSERT_TRUE(latin9);
    XmlDeclaredEntities entities;
    // The opening, the declarations and the closing are kept apart, and together make up a
    // document type declaration.
    entities.open = "<!DOCTYPE r [";
    entities.close = "]>";
    // Reading the declaration turns "&#38;" into "&", so the entity's text is "&#38;", and using
    // it gives a single "&". The result is the same as the predefined one, so the value alone
    // wouldn't show which road was taken.
    entities.declarations["amp"] = "<!ENTITY amp \"&#38;#38;\">";
    entities.declarations["firma"] = "<!ENTITY firma \"M&#252;ller\">";
    const struct {
        std::string fragment;
        // Only names that are declared go to the parse: "&lt;" is still answered directly although
        // declarations are passed along, because none of them is for "lt". "&firma;" is never
        // predefined, so it needs the parse in any case.
        bool direct;
        std::string want;
    } cases[] = {
        {"a &amp; b", false, "a & b"},
        {"a &lt; b &#65;", true, "a < b A"},
        {"&firma;", false, "M\xFCller"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fragment);
        EXPECT_EQ(parsed(c.fragment, *latin9, &entities), c.want);
        std::string value;
        EXPECT_EQ(direct(c.fragment, *latin9, value, &entities), c.direct);
        if (c.direct) {
            EXPECT_EQ(value, c.want);
        }
    }
}

// An attribute's span is resolved as character data, as an element's is: its tabs and line
// ends are kept as the parse of the span gives them, not turned into spaces.
TEST(DirectValueTest, AttributeValuesKeepTheirTabsAndLineEnds) {
    // The text has written tabs and line ends as well as referred ones, and both kinds of quotes.
    // It is pure ASCII, so its spans can be read below as ISO-8859-15 without a change in meaning.
    const std::string text =
        "<A b=\"x\ty\nz\r\nw &#9;&#10;&#13; &amp;\" c='&#x20AC;\r'>v\r\n&#13;&#10;</A>";
    XmlQuery root;
    // Adding a query returns the handle by which its value and its span are fetched from the
    // result later.
    const std::int32_t b = root.add(XmlQuery("/A/@b", 1));
    const std::int32_t c = root.add(XmlQuery("/A/@c", 1));
    const std::int32_t a = root.add(XmlQuery("/A", 1));
    const XmlReadResult result = readXml(text.data(), static_cast<std::uint32_t>(text.size()), root,
                                         "", nullptr, "ISO-8859-15");
    // Without a successful read the handles have nothing to show, so the test stops here with the
    // reader's message.
    ASSERT_FALSE(result.hasError()) << result.errorText();
    const auto latin9 = transcoder("ISO-8859-15", "ISO-8859-15");
    ASSERT_TRUE(latin9);
    const struct {
        std::int32_t handle;
        std::string want;
    } values[] = {
        {b, "x\ty\nz\nw \t\n\r &"},
        {c, "\xA4\n"},
        {a, "v\n\r\n"},
    };
    for (const auto& v : values) {
        SCOPED_TRACE(v.want);
        // Three ways must agree on each value: the reader's own result, a parse of the span, and
        // the direct road. For the element, the written CR LF becomes one LF while "&#13;&#10;"
        // keeps both characters, which gives "v\n\r\n".
        EXPECT_EQ(result.value(v.handle), v.want);
        const char* start = nullptr;
        std::uint32_t length = 0;
        // The span is the undecoded source between the quotes or tags, so references and carriage
        // returns are still in it.
        ASSERT_TRUE(result.fragment(v.handle, start, length));
        const std::string span(start, length);
        EXPECT_EQ(parsed(span, *latin9), v.want);
        std::string value;
        ASSERT_TRUE(direct(span, *latin9, value));
        EXPECT_EQ(value, v.want);
    }
}

}  // namespace
}  // namespace qern::util::xml
