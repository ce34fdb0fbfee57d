/*
 * Checks the values, errors and encodings that a read gives back. In most tests `readXml` runs
 * queries added to a root over a text, and the handles from `add` then ask the result for values,
 * sub-results or groups. Matches are kept as fragments, a start and a length within the text, and
 * are decoded only when a value is asked for, so a read can succeed and a single value still fail.
 * Other tests call `resolveXmlFragment` directly, or build a result by hand through
 * `XmlReadResultFactory` to get one without a value transcoder.
 */
#include "util/xml/XmlReadResult.h"
#include "util/xml/XmlReader.h"
#include "util/xml/detail/FragmentResolution.h"
#include "util/xml/detail/XmlReadResultFactory.h"
#include "util/xml/detail/XmlValueTranscoder.h"

#include "tests/support/TranscoderTexts.h"
#include "tests/util/ExpectThrow.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace qern::util::xml {
namespace {

// The function returns a value, so it can only use `EXPECT_TRUE`; the `ASSERT` macros need a void
// function. The message shows what `make` wrote into `failed`.
std::shared_ptr<const XmlValueTranscoder> latin9() {
    std::string failed;
    auto made = XmlValueTranscoder::make("ISO-8859-15", "ISO-8859-15", failed);
    EXPECT_TRUE(made) << failed;
    return made;
}

// The path "/P" serves to name the place in error messages. The transcoder made in the call lives
// until the whole expression is done, so the reference to it holds during the resolve.
std::string resolve(const std::string& fragment) {
    return resolveXmlFragment("/P", fragment.data(), static_cast<std::uint32_t>(fragment.size()),
                              *latin9());
}

TEST(XmlReadResultTest, ResolvesTheFirstChildNodeOfAFragment) {
    // The long mixed row shows the rule: "a", the CDATA text "b", the entity's "&" and "c" are
    // joined across the comment and the processing instruction, and <d/> ends the value before
    // "e". Blanks are kept. The references &#252; and &#x20AC; become the ISO-8859-15 bytes 0xFC
    // and 0xA4.
    const struct {
        const char* fragment;
        const char* want;
    } cases[] = {
        {"x &amp; y", "x & y"},
        {"a &lt;&gt;&quot;&apos; &#252;&#x20AC;", "a <>\"' \xFC\xA4"},
        {"<![CDATA[a<b]]>", "a<b"},
        {"a<b/>c", "a"},
        {"<b>x</b>c", ""},
        // Character data up to the first child element; comments and processing
        // instructions are not part of it.
        {"0<!-- x -->9", "09"},
        {"<!-- x -->2801", "2801"},
        {"<?p x?>2801", "2801"},
        {"<![CDATA[28]]>01", "2801"},
        {"1<D>2</D>", "1"},
        {"a<!--c--><![CDATA[b]]>&amp;<?p?>c<d/>e", "ab&c"},
        {"<!--note-->", ""},
        {"<?target data?>", ""},
        {"Stra\xDF"
         "e",
         "Stra\xDF"
         "e"},
        {"  ", "  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fragment);
        EXPECT_EQ(resolve(c.fragment), c.want);
    }
    // A null start with length 0 is an empty value, not an error.
    EXPECT_EQ(resolveXmlFragment("/P", nullptr, 0, *latin9()), "");
}

TEST(XmlReadResultTest, AFragmentThatIsNotWellFormedRaisesTheParseError) {
    // Columns on the first line count three characters more than the fragment has. In "x &nbsp; y"
    // the entity ends at the 8th character, and the error is reported at 3 + 8 + 1 = 12. The
    // second line has no such shift: "b</r>" is five characters long and the error stands at
    // column 6. That last fragment would close an enclosing r element and open another, and must
    // be refused even though its tags would balance.
    const struct {
        const char* fragment;
        const char* want;
    } cases[] = {
        {"a<b",
         "Fehler beim Aufl\xF6sen der XML-Daten von \"/P\" bei Zeile 1 Spalte 7. Nachricht: "
         "\"unterminated start tag 'b'\""},
        {"x &nbsp; y",
         "Fehler beim Aufl\xF6sen der XML-Daten von \"/P\" bei Zeile 1 Spalte 12. Nachricht: "
         "\"entity 'nbsp' not found\""},
        {"a\nb</r><r>",
         "Fehler beim Aufl\xF6sen der XML-Daten von \"/P\" bei Zeile 2 Spalte 6. Nachricht: "
         "\"comment or processing instruction expected\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fragment);
        QERN_EXPECT_THROW_MESSAGE(resolve(c.fragment), XmlValueError, c.want);
    }
    // The parser is usable again after a failure.
    EXPECT_EQ(resolve("ok"), "ok");
}

// Plain values are taken as they are, without a parse; that must give exactly what the
// parse gives, value or failure, in every pair of encodings.
TEST(XmlReadResultTest, TakesTheBytesAsTheyAreOnlyWhereTheParseGivesThemToo) {
    // `plain` is true only where each byte means the same character in both encodings and a parse
    // would leave it alone. 0xFC is the same letter in ISO-8859-1 and ISO-8859-15, but 0xA4 is the
    // currency sign in one and the euro sign in the other. "]]>" is not allowed in character data,
    // while "]>]" is; a parse turns "\r\n" into "\n"; and the byte 0x01 is no XML character. A
    // false answer only costs a parse, so multi-byte UTF-8 may be refused even when source and
    // output are the same.
    const struct {
        const char* source;
        const char* output;
        const char* fragment;
        bool plain;
    } cases[] = {
        {"ISO-8859-15", "ISO-8859-15",
         "Stra\xDF"
         "e \xA4 \xBD\x85\t]>]",
         true},
        {"ISO-8859-15", "ISO-8859-15", "a]]>b", false},
        {"ISO-8859-15", "ISO-8859-15", "]]>", false},
        {"ISO-8859-15", "ISO-8859-15", "a\r\nb", false},
        {"ISO-8859-15", "ISO-8859-15", "a\x01", false},
        {"ISO-8859-15", "ISO-8859-15", "a&amp;b", false},
        {"ISO-8859-15", "ISO-8859-15", "a<b/>", false},
        {"iso-8859-15", "ISO-8859-15", "\xFC", true},
        {"ISO-8859-1", "ISO-8859-15", "\xFC\xE4", true},
        {"ISO-8859-1", "ISO-8859-15", "\xA4", false},
        {"ISO-8859-1", "ISO-8859-15", "\xBD", false},
        {"ISO-8859-15", "ISO-8859-1", "\xA4", false},
        {"US-ASCII", "ISO-8859-15", "x y", true},
        {"US-ASCII", "ISO-8859-15", "\xFC", false},
        {"UTF-8", "ISO-8859-15", "x y", true},
        {"UTF-8", "ISO-8859-15", "\xC3\xBC", false},
        {"UTF-8", "UTF-8", "\xC3\xBC", false},
        {"UTF-16LE", "ISO-8859-15", "x", false},
        {"windows-1252", "ISO-8859-15", "x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " to " + c.output + ": " + c.fragment);
        std::string failed;
        const auto transcoder = XmlValueTranscoder::make(c.source, c.output, failed);
        ASSERT_TRUE(transcoder) << failed;
        const auto length = static_cast<std::uint32_t>(std::string(c.fragment).size());
        EXPECT_EQ(transcoder->standsForItself(c.fragment, length), c.plain);
        // Turns a value or a failure into one string, so that both ways can be compared with a
        // single check. The prefix keeps an error text apart from a value.
        const auto outcome = [&](auto resolve) {
            try {
                return resolve("/P", c.fragment, length, *transcoder, nullptr);
            } catch (const std::runtime_error& e) {
                return std::string("failed: ") + e.what();
            }
        };
        // The comparison covers the rows that are not plain too, where both ways must also fail
        // with the same text.
        EXPECT_EQ(outcome(resolveXmlFragment), outcome(parseXmlFragment));
    }
}

// Writes 7-bit text as UTF-16 in little-endian order behind a byte-order mark, with "@" standing
// for "ü". For example, "A@" becomes FF FE 41 00 FC 00. The zero bytes are added as single
// characters, because a string literal holding only a zero would add nothing.
std::string utf16le(const std::string& ascii) {
    std::string bytes("\xFF\xFE", 2);
    for (char c : ascii) {
        if (c == '@') {
            bytes += "\xFC";  // "ü", U+00FC
            bytes += '\0';
            continue;
        }
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

// Without an expected encoding the parser decodes a document by its own declaration;
// its values must keep their characters, or fail where ISO-8859-15 has no byte for one.
TEST(XmlReadResultTest, ValuesKeepTheirCharactersWhateverTheDocumentsEncoding) {
    const std::string utf8Declared = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    // The same character may come from different bytes: C3 BC in UTF-8 and FC in ISO-8859-1 both
    // give 0xFC. The byte 0xA4 shows why the declaration matters: declared as ISO-8859-1 it is the
    // currency sign, which ISO-8859-15 lacks, so the value fails; declared as ISO-8859-15 it is
    // the euro sign and comes back unchanged.
    const struct {
        const char* name;
        std::string text;
        const char* element;  // a character's number: resolving fails with notInLatin9
        const char* attribute;
    } cases[] = {
        {"UTF-8 declared", utf8Declared + "<A b=\"\xC3\xBC\">\xC3\xBC&amp;\xE2\x82\xAC</A>",
         "\xFC&\xA4", "\xFC"},
        {"UTF-8 undeclared",
         "<A b=\"\xE2\x82\xAC\">Gr\xC3\xBC\xC3\x9F"
         "e</A>",
         "Gr\xFC\xDF"
         "e",
         "\xA4"},
        {"UTF-8 outside ISO-8859-15", utf8Declared + "<A b=\"\xC5\x81\">\xE2\x80\x93</A>", "0x2013",
         "0x141"},
        {"ISO-8859-1 declared",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><A b=\"\xA4\">\xFC</A>", "\xFC", "0xA4"},
        {"ISO-8859-15 declared",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><A b=\"\xA4\">\xFC</A>", "\xFC", "\xA4"},
        {"UTF-16 with byte-order mark, declared",
         utf16le("<?xml version=\"1.0\" encoding=\"UTF-16\"?><A b=\"@\">x@</A>"), "x\xFC", "\xFC"},
        {"UTF-16 with byte-order mark", utf16le("<A c=\"1\" b='@'>@</A>"), "\xFC", "\xFC"},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF<A b=\"\xC3\xBC\">\xC3\xBC</A>", "\xFC",
         "\xFC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XmlQuery root;
        const std::int32_t element = root.add(XmlQuery("/A", 1));
        const std::int32_t attribute = root.add(XmlQuery("/A/@b", 1));
        const XmlReadResult result = readXml(c.text, root);
        // The read must succeed even in the row whose characters have no byte in ISO-8859-15. Only
        // asking for such a value throws.
        ASSERT_FALSE(result.hasError()) << result.errorText();
        const struct {
            std::int32_t handle;
            const char* want;
            const char* path;
        } values[] = {{element, c.element, "/A"}, {attribute, c.attribute, "/A/@b"}};
        for (const auto& v : values) {
            SCOPED_TRACE(v.path);
            // `rfind` with position 0 can find the text only at the very start, so this tests for
            // a prefix: "0x2013" gives 0, and an ordinary value gives `npos`.
            if (std::string(v.want).rfind("0x", 0) != 0) {
                EXPECT_EQ(result.value(v.handle), v.want);
                continue;
            }
            // Only the beginning and the quoted message are compared; the code between them is
            // left open.
            QERN_EXPECT_THROW_MESSAGE(
                result.value(v.handle), XmlValueError,
                ::testing::AllOf(::testing::StartsWith(
                                     std::string("Fehler beim Aufl\xF6sen der XML-Daten von \"") +
                                     v.path + "\" (XMLException). Code: "),
                                 ::testing::HasSubstr("Nachricht: \"" +
                                                      qern::testing::notInLatin9(v.want) + "\"")));
        }
    }
}

// The services read with the expected encoding; for them nothing changed.
TEST(XmlReadResultTest, ReadsWithTheExpectedEncodingTakeTheBytesAsISO885915) {
    // A declaration that names another encoding is refused, while the expected name may be written
    // in lower case. Without a declaration the expected encoding decides, so the UTF-8 bytes C3 BC
    // come back as two ISO-8859-15 characters. UTF-16 bytes are then no well-formed document.
    const struct {
        const char* name;
        std::string text;
        XmlReadResult::ErrorKind kind;
        const char* element;
    } cases[] = {
        {"UTF-8 declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><A b=\"x\">\xC3\xBC</A>",
         XmlReadResult::ErrorKind::WrongEncoding, ""},
        {"UTF-8 undeclared", "<A b=\"x\">\xC3\xBC</A>", XmlReadResult::ErrorKind::NoError,
         "\xC3\xBC"},
        {"ISO-8859-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><A>\xFC</A>",
         XmlReadResult::ErrorKind::WrongEncoding, ""},
        {"ISO-8859-15 declared",
         "<?xml version=\"1.0\" encoding=\"iso-8859-15\"?><A b=\"\xA4\">\xFC\xA4</A>",
         XmlReadResult::ErrorKind::NoError, "\xFC\xA4"},
        {"UTF-16 with byte-order mark", utf16le("<A b='@'>@</A>"),
         XmlReadResult::ErrorKind::ParseError, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XmlQuery root;
        const std::int32_t element = root.add(XmlQuery("/A", 1));
        const XmlReadResult result = readXml(c.text, root, "", nullptr, "ISO-8859-15");
        EXPECT_EQ(result.errorKind(), c.kind) << result.errorText();
        // After a refused or failed read the value is the empty text and does not throw.
        EXPECT_EQ(result.value(element), c.element);
    }
}

// The tools print these numbers, and scripts tell the failures apart by them.
TEST(XmlReadResultTest, EachErrorKindKeepsItsNumber) {
    // The numbers are written out instead of the enumerator names, so that an enumerator inserted
    // before one of them fails here.
    const struct {
        const char* name;
        std::string text;
        const char* expected;
        std::int32_t number;
    } cases[] = {
        {"no error", "<A/>", "", 0},
        {"another declared encoding", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><A/>",
         "ISO-8859-15", 1},
        {"an expected encoding the parser does not know", "<A/>", "KEINES", 2},
        {"not well-formed", "<A>", "", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XmlQuery root;
        root.add(XmlQuery("/A", 1));
        const XmlReadResult result = readXml(c.text, root, "", nullptr, c.expected);
        EXPECT_EQ(static_cast<std::int32_t>(result.errorKind()), c.number) << result.errorText();
    }
    XmlQuery root;
    const std::int32_t handle = root.add(XmlQuery("/A", 1));
    // The query has no children, so its handle has no sub-result even though "/A" was found. The
    // answer is a result object with an error kind of its own, not an exception.
    const XmlReadResult none = readXml(std::string("<A/>"), root).subResult(handle);
    EXPECT_EQ(static_cast<std::int32_t>(none.errorKind()), 5);
    EXPECT_EQ(none.errorText(), "No results");
}

// The tool converts values from the encoding the result names; a value must really be in it.
TEST(XmlReadResultTest, TellsTheEncodingsOfItsValuesAndOfTheDocument) {
    const std::string uUmlaut8 = "\xC3\xBC";
    // Puts an XML declaration with the given encoding name in front of the rest, spelled exactly
    // as given.
    const auto declared = [](const char* name, const std::string& rest) {
        return std::string("<?xml version=\"1.0\" encoding=\"") + name + "\"?>" + rest;
    };
    // The two encodings may differ. The windows-1252 byte 0x80 is the euro sign, and its value
    // comes back as 0xA4 in ISO-8859-15. Where the expected encoding is also declared, the values
    // stay in it: the UTF-8 row keeps its two bytes, and the name is given as the document spells
    // it. A read that failed names no encoding at all.
    const struct {
        const char* name;
        std::string text;
        const char* expected;
        const char* valueEncoding;
        const char* documentEncoding;
        std::string value;
    } cases[] = {
        {"UTF-8 undeclared", "<A>" + uUmlaut8 + "</A>", "", "ISO-8859-15", "UTF-8", "\xFC"},
        {"UTF-8 declared", declared("UTF-8", "<A>" + uUmlaut8 + "</A>"), "", "ISO-8859-15", "UTF-8",
         "\xFC"},
        {"UTF-16 with byte-order mark", utf16le("<A>@</A>"), "", "ISO-8859-15", "UTF-16LE", "\xFC"},
        {"windows-1252 declared", declared("windows-1252", "<A>\x80</A>"), "", "ISO-8859-15",
         "windows-1252", "\xA4"},
        {"UTF-8 expected and declared", declared("UTF-8", "<A>" + uUmlaut8 + "</A>"), "UTF-8",
         "UTF-8", "UTF-8", uUmlaut8},
        {"ISO-8859-15 expected, declared as written", declared("iso-8859-15", "<A>\xFC</A>"),
         "ISO-8859-15", "iso-8859-15", "iso-8859-15", "\xFC"},
        {"ISO-8859-15 expected, undeclared", "<A>\xFC</A>", "ISO-8859-15", "ISO-8859-15",
         "ISO-8859-15", "\xFC"},
        // Without a declaration the values come back as ISO-8859-15 whatever was expected.
        {"UTF-8 expected, undeclared", "<A>" + uUmlaut8 + "</A>", "UTF-8", "ISO-8859-15", "UTF-8",
         "\xFC"},
        {"refused encoding", declared("UTF-8", "<A/>"), "ISO-8859-15", "", "", ""},
        {"not well-formed before the match", "<A", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XmlQuery root;
        const std::int32_t handle = root.add(XmlQuery("/A", 1));
        const XmlReadResult result = readXml(c.text, root, "", nullptr, c.expected);
        EXPECT_EQ(result.valueEncoding(), c.valueEncoding) << result.errorText();
        EXPECT_EQ(result.documentEncoding(), c.documentEncoding);
        EXPECT_EQ(result.value(handle), c.value);
        // The query has no children, so this is the result without matches, which names no
        // encoding for values.
        EXPECT_EQ(result.subResult(handle).valueEncoding(), "");
    }
}

// A read whose value transcoder could not be made keeps its matches and reports kind 1; the
// values themselves are refused with the read's error text.
TEST(XmlReadResultTest, AResultWithoutValueTranscoderRefusesItsValuesByType) {
    const std::string text = "<A>x</A>";
    const std::string message = "Konnte Transcoder f\xFCr \"X\" nicht initialisieren";
    XmlMatches matches;
    // The entry below points to this string without owning it. The string lives behind a shared
    // pointer, so its address stays the same when `matches` is moved into the result.
    matches.paths.push_back(std::make_shared<const std::string>("/A"));
    matches.entries.resize(1);
    matches.entries[0].path = matches.paths[0].get();
    // The "x" stands at offset 3, behind "<A>", and is one byte long. The fragment points into
    // `text`, which must therefore outlive the result.
    matches.entries[0].matches.push_back(XmlFragment{text.data() + 3, 1});
    XmlReadResult result = XmlReadResultFactory::make(std::move(matches), nullptr, {}, false);
    XmlReadResultFactory::setError(result, XmlReadResult::ErrorKind::WrongEncoding, message);

    EXPECT_EQ(result.errorKind(), XmlReadResult::ErrorKind::WrongEncoding);
    EXPECT_TRUE(result.found(0));
    EXPECT_EQ(result.valueEncoding(), "");
    const char* start = nullptr;
    std::uint32_t length = 0;
    // The raw bytes need no transcoder, so the fragment is still handed out where the value is
    // refused.
    ASSERT_TRUE(result.fragment(0, start, length));
    EXPECT_EQ(std::string(start, length), "x");
    QERN_EXPECT_THROW_MESSAGE(result.value(0), XmlNoValueTranscoderError, message);
    // Asking by path must be refused in the same way as asking by handle.
    QERN_EXPECT_THROW_MESSAGE(result.values("/A"), XmlNoValueTranscoderError, message);
}

// A group answers as the sub-result it stands for, also where that has no value or is none
// at all, and never keeps what the string held before.
TEST(XmlReadResultTest, GroupsGiveTheValuesOfTheirSubResults) {
    // The fourth record lies beyond the limit; its children still open a group.
    const std::string text =
        "<Q><R><N>1</N><T>a &amp; b</T></R><R><T>zwei</T></R><R><N>3</N><N>x</N></R>"
        "<R><N>4</N></R></Q>";
    // The handles `n` and `t` count within `records`, not within `root`, so they are valid only
    // for a group or sub-result of `handle`.
    XmlQuery records("/Q/R", 3);
    const std::int32_t n = records.add(XmlQuery("N", -1));
    const std::int32_t t = records.add(XmlQuery("T", -1));
    XmlQuery root;
    const std::int32_t handle = root.add(records);
    const std::int32_t firstText = root.add(XmlQuery("/Q/R/T", 1));
    const XmlReadResult result = readXml(text, root, "", nullptr, "ISO-8859-15");
    ASSERT_FALSE(result.hasError()) << result.errorText();

    // One row per record, with N first and T second. A child that is missing gives the empty text,
    // and the third record, which holds N twice, answers with the first, "3".
    const std::vector<std::vector<std::string>> want = {{"1", "a & b"}, {"", "zwei"}, {"3", ""}};
    const std::vector<XmlReadResult> subResults = result.subResults(handle);
    ASSERT_EQ(result.groupCount(handle), want.size());
    ASSERT_EQ(subResults.size(), want.size());
    // The text is too long for the small buffer that common `std::string` implementations have, so
    // a string with memory of its own is reused here too.
    const std::string stale = "what the string held before, longer than its own room";
    // Goes two past the last record. Index 3 is the record beyond the limit and index 4 does not
    // exist; both must give empty values. The children 7 and -1 are handles that no query gave
    // out.
    for (std::size_t i = 0; i < want.size() + 2; ++i) {
        for (const std::int32_t child : {n, t, std::int32_t{7}, std::int32_t{-1}}) {
            SCOPED_TRACE(std::to_string(i) + "/" + std::to_string(child));
            std::string value = stale;
            result.group(handle, i).value(child, value);
            // Only a counted record and a real child can have a value. For record 1 and `n` both
            // hold, yet the wanted text is still empty because that record has no N.
            const bool known = i < want.size() && (child == n || child == t);
            EXPECT_EQ(value, known ? want[i][child == n ? 0 : 1] : "");
            if (i < subResults.size()) {
                EXPECT_EQ(value, subResults[i].value(child));
            }
        }
    }
    // A query without children has no groups, although it did find a value.
    EXPECT_EQ(result.groupCount(firstText), 0u);
    EXPECT_EQ(result.groupCount(-1), 0u);

    // A record's own value ends at its first child, which the parse finds.
    const struct {
        std::int32_t handle;
        const char* want;
    } values[] = {{firstText, "a & b"}, {handle, ""}, {-1, ""}, {99, ""}};
    for (const auto& v : values) {
        SCOPED_TRACE(v.handle);
        std::string value = stale;
        result.value(v.handle, value);
        EXPECT_EQ(value, v.want);
        // The form that fills a given string and the form that returns one must agree, also for
        // handles that do not exist.
        EXPECT_EQ(value, result.value(v.handle));
    }
}

// A group of a result without value transcoder refuses its values as its sub-result does.
TEST(XmlReadResultTest, GroupsOfAResultWithoutValueTranscoderRefuseTheirValues) {
    const std::string text = "<R><N>x</N></R>";
    XmlMatches matches;
    matches.paths.push_back(std::make_shared<const std::string>("/R"));
    matches.paths.push_back(std::make_shared<const std::string>("/R/N"));
    matches.entries.resize(1);
    // The reference is taken after the resize, which would otherwise have moved the entries away
    // from under it.
    XmlMatchEntry& record = matches.entries[0];
    record.path = matches.paths[0].get();
    // The record's content "<N>x</N>" starts at offset 3, behind "<R>", and is 8 bytes long. The
    // child's "x" stands at offset 6 of the same text.
    record.matches.push_back(XmlFragment{text.data() + 3, 8});
    // Makes one group with room for one child entry, so that `groups[0][0]` below exists.
    record.groups.emplace_back(1);
    record.groups[0][0].path = matches.paths[1].get();
    record.groups[0][0].matches.push_back(XmlFragment{text.data() + 6, 1});
    XmlReadResult result = XmlReadResultFactory::make(std::move(matches), nullptr, {}, false);
    XmlReadResultFactory::setError(result, XmlReadResult::ErrorKind::WrongEncoding, "kein");

    // The starting text shows afterwards whether the sub-result threw at all. Without that check
    // the group could be compared with a refusal that never came.
    std::string refusal = "none";
    try {
        // `at` throws another type of exception if there is no sub-result, which is not caught
        // here and so fails the test.
        result.subResults(0).at(0).value(0);
    } catch (const XmlNoValueTranscoderError& e) {
        refusal = e.what();
    }
    EXPECT_NE(refusal, "none");
    std::string value;
    // The group must throw the same type with the same text as the sub-result did.
    QERN_EXPECT_THROW_MESSAGE(result.group(0, 0).value(0, value), XmlNoValueTranscoderError,
                              refusal);
}

}  // namespace
}  // namespace qern::util::xml
