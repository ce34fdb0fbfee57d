/*
 * Pins down the string helpers by tables of input and expected output, above all at the edges:
 * empty text, empty search sets, missing separators and counts beyond the length. Text is taken as
 * single bytes, and bytes above 0x7F are read as ISO-8859-15, so several cases hold umlauts as
 * escapes. The helpers return their result and are called independently of each other, except that
 * the two that take parts also shorten the string they are given.
 */
#include "util/Text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qern::util {
namespace {

using Strings = std::vector<std::string>;

TEST(TextTest, ToLowerChangesOnlyAsciiLettersInTheClassicLocale) {
    EXPECT_EQ(toLower("ISO-8859-15"), "iso-8859-15");
    // 0xC4 is an umlaut in ISO-8859-15 and must stay as it is, not become 0xE4. The literal is
    // split because a hex escape would take the B as another digit.
    EXPECT_EQ(toLower("\xC4"
                      "B"),
              "\xC4"
              "b");
    // The length is given because a string built from the bare literal would end at the zero byte;
    // the helper must go on past it to the Z.
    EXPECT_EQ(toLower(std::string("A\0Z", 3)), std::string("a\0z", 3));
    EXPECT_EQ(toLower(""), "");
}

// The second argument is a set of bytes, not a text to match, and case counts. Set bytes between
// others stay, as in "a b", and an empty set removes nothing.
TEST(TextTest, TrimRemovesSetBytesAtBothEnds) {
    const std::string blanks = " \t\r\n";
    const struct {
        const char* text;
        const char* set;
        const char* want;
    } cases[] = {
        {"  iso-8859-15\r\n", " \t\r\n", "iso-8859-15"},
        {" \t\r\n\t ", " \t\r\n", ""},
        {"", " \t\r\n", ""},
        {" a b ", " \t\r\n", "a b"},
        {"  x  ", "", "  x  "},
        {"xxAxx", "x", "A"},
        {"aAa", "A", "aAa"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(trim(c.text, c.set), c.want);
    }
}

// The search goes on behind what was inserted, so "aa" with "a" replaced by "aa" ends at "aaaa"
// instead of growing for ever. In "aaa" the match at 0 uses two bytes and the last "a" stays. An
// empty search text changes nothing.
TEST(TextTest, ReplaceAllGoesLeftToRightWithoutOverlap) {
    const struct {
        const char* text;
        const char* search;
        const char* replacement;
        const char* want;
    } cases[] = {
        {"a-->b-->", "-->", "--&gt;", "a--&gt;b--&gt;"},
        {"aaa", "aa", "b", "ba"},
        {"aa", "a", "aa", "aaaa"},
        {"abc", "", "x", "abc"},
        {"?>?>", "?>", "?&gt;", "?&gt;?&gt;"},
        {"none", "x", "y", "none"},
        {"", "x", "y", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(replaceAll(c.text, c.search, c.replacement), c.want);
    }
}

TEST(TextHelpersTest, JoinAlternativesEndsWithOder) {
    // An empty list gives a visible marker rather than an empty string.
    EXPECT_EQ(joinAlternatives({}), "{ leer! }");
    EXPECT_EQ(joinAlternatives({"a"}), "a");
    EXPECT_EQ(joinAlternatives({"a", "b"}), "a oder b");
    EXPECT_EQ(joinAlternatives({"a", "b", "c"}), "a, b oder c");
    // Empty entries still count as alternatives, so the joining word stays between them.
    EXPECT_EQ(joinAlternatives({"", ""}), " oder ");
}

// The result is the offset of the first byte refused. From 0xA1 up bytes pass, but the no-break
// space 0xA0, 0x80 and 0x7F don't. The flag lets tab, CR and LF through and no other control byte
// tried here.
TEST(TextHelpersTest, FindInvalidCharacterAllowsPrintableIso885915) {
    const struct {
        std::string text;
        bool allowLineBreaks;
        // Offset 0 is a real finding, as for "\x7F", so "nothing found" needs a value of its own.
        std::optional<std::size_t> want;
    } cases[] = {
        {"Preis: 5 \xA4", false, std::nullopt},
        {"\xA1\xFC\xFF", false, std::nullopt},
        {"", false, std::nullopt},
        {"a\xA0", false, 1},
        {"ab\x80", false, 2},
        {"\x7F", false, 0},
        {std::string("a\0b", 3), true, 1},
        {"a\nb", false, 1},
        {"a\r\nb\t", true, std::nullopt},
        {"\t", false, 0},
        {"x\x1F", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(findInvalidCharacter(c.text, c.allowLineBreaks), c.want);
    }
}

// An affix is added only if the text doesn't already have it, and then whole, even where the two
// overlap: "ab" with suffix "abc" becomes "ababc", not "abc". An empty affix is found at both ends
// of any text.
TEST(TextHelpersTest, PrefixesAndSuffixes) {
    const struct {
        const char* text;
        const char* affix;
        bool starts;
        bool ends;
        const char* prefixed;
        const char* suffixed;
    } cases[] = {
        {"abc", "ab", true, false, "abc", "abcab"}, {"abc", "bc", false, true, "bcabc", "abc"},
        {"abc", "", true, true, "abc", "abc"},      {"ab", "abc", false, false, "abcab", "ababc"},
        {"", "x", false, false, "x", "x"},          {"aXa", "a", true, true, "aXa", "aXa"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + "|" + c.affix);
        EXPECT_EQ(startsWith(c.text, c.affix), c.starts);
        EXPECT_EQ(endsWith(c.text, c.affix), c.ends);
        EXPECT_EQ(withPrefix(c.text, c.affix), c.prefixed);
        EXPECT_EQ(withSuffix(c.text, c.affix), c.suffixed);
    }
}

// A count beyond the length acts as the full length. For each count, left and dropLeft together
// give back the text, as do dropRight and right: 3 gives "abc" + "d" and "a" + "bcd".
TEST(TextHelpersTest, SlicesByCount) {
    const struct {
        std::size_t n;
        const char* left;
        const char* right;
        const char* dropLeft;
        const char* dropRight;
    } cases[] = {
        {0, "", "", "abcd", "abcd"}, {1, "a", "d", "bcd", "abc"}, {3, "abc", "bcd", "d", "a"},
        {4, "abcd", "abcd", "", ""}, {9, "abcd", "abcd", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(left("abcd", c.n), c.left);
        EXPECT_EQ(right("abcd", c.n), c.right);
        EXPECT_EQ(dropLeft("abcd", c.n), c.dropLeft);
        EXPECT_EQ(dropRight("abcd", c.n), c.dropRight);
    }
}

TEST(TextHelpersTest, TakesPartsAtSeparators) {
    const struct {
        const char* text;
        const char* separator;
        const char* first;
        const char* afterFirst;
        const char* last;
        const char* beforeLast;
    } cases[] = {
        {"08.11.2015", ".", "08", "11.2015", "2015", "08.11"},
        {"a::b::c", "::", "a", "b::c", "c", "a::b"},
        {"abc", ".", "abc", "", "abc", ""},
        {".x.", ".", "", "x.", "", ".x"},
        {"", ".", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        // The part is returned and cut from the argument together with its separator: "08.11.2015"
        // gives "08" and leaves "11.2015". Without a separator the whole text is taken and nothing
        // is left.
        EXPECT_EQ(takeFirstPart(text, c.separator), c.first);
        EXPECT_EQ(text, c.afterFirst);
        // The first call has shortened the text, so the second needs a fresh copy.
        text = c.text;
        EXPECT_EQ(takeLastPart(text, c.separator), c.last);
        EXPECT_EQ(text, c.beforeLast);
    }
}

TEST(TextHelpersTest, PadsAndTrimsOneSide) {
    EXPECT_EQ(padLeft("7", 3, '0'), "007");
    EXPECT_EQ(padRight("7", 3, '.'), "7..");
    // The width is a minimum: longer text is not cut.
    EXPECT_EQ(padLeft("2015", 2, '0'), "2015");
    EXPECT_EQ(padRight("", 2, ' '), "  ");
    EXPECT_EQ(trimLeft(" \ta b \r\n", " \t\r\n"), "a b \r\n");
    EXPECT_EQ(trimRight(" \ta b \r\n", " \t\r\n"), " \ta b");
    EXPECT_EQ(trimLeft("   ", " "), "");
    EXPECT_EQ(trimRight("   ", " "), "");
    EXPECT_EQ(trimLeft("xy", ""), "xy");
}

// Erasing goes on until the part no longer occurs: "aabb" without "ab" is "ab" for a moment, then
// empty. The leftmost match goes first, so "ababab" without "bab" leaves "aab", not "aba".
TEST(TextHelpersTest, EraseAllRemovesWhatARemovalJoins) {
    const struct {
        const char* text;
        const char* part;
        const char* want;
    } cases[] = {
        {"aabb", "ab", ""},    {"xaabbx", "ab", "xx"},   {"aaa", "aa", "a"},
        {"abcabc", "abc", ""}, {"abc", "", "abc"},       {"abc", "x", "abc"},
        {"aXbXc", "X", "abc"}, {"ababab", "bab", "aab"}, {"", "a", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + "|" + c.part);
        EXPECT_EQ(eraseAll(c.text, c.part), c.want);
    }
    // Here the second argument is a set of single characters, whose order doesn't matter.
    EXPECT_EQ(eraseChars("a-b_c-", "-_"), "abc");
    EXPECT_EQ(eraseChars("abc", ""), "abc");
}

// There is one piece more than there are separators, so empty text gives one empty piece, not an
// empty list. Each character of the second argument separates on its own, and without any the text
// stays whole.
TEST(TextHelpersTest, SplitKeepsEmptyPieces) {
    EXPECT_EQ(split("a,,b", ","), (Strings{"a", "", "b"}));
    EXPECT_EQ(split("", ","), (Strings{""}));
    EXPECT_EQ(split(",", ","), (Strings{"", ""}));
    EXPECT_EQ(split("a;b,c", ",;"), (Strings{"a", "b", "c"}));
    EXPECT_EQ(split("abc", ""), (Strings{"abc"}));
}

TEST(TextHelpersTest, KeepsLettersDigitsAndUmlauts) {
    const std::string text =
        "Stra\xDF"
        "e 1a, M\xFCnchen-\xC4\xD6\xDC\xE4\xF6 \xE9\xA4!";
    // The plain variant keeps ASCII only, so the umlauts and the sharp s vanish. The other keeps
    // those but still drops 0xE9, an accented e, and the euro sign 0xA4.
    EXPECT_EQ(lettersAndDigits(text), "Strae1aMnchen");
    EXPECT_EQ(lettersDigitsAndUmlauts(text),
              "Stra\xDF"
              "e1aM\xFCnchen\xC4\xD6\xDC\xE4\xF6");
    // The digits are added one by one, 1 + 2 + 9 + 0; the minus is not a sign.
    EXPECT_EQ(sumOfDigits("a1b2c9-0"), 12);
    EXPECT_EQ(sumOfDigits(""), 0);
}

TEST(TextHelpersTest, ComparesIgnoringCaseAndUpperCases) {
    EXPECT_EQ(compareIgnoreCase("ABC", "abc"), 0);
    EXPECT_LT(compareIgnoreCase("abc", "ABD"), 0);
    EXPECT_GT(compareIgnoreCase("b", "A"), 0);
    // When one text is the start of the other, the shorter comes first.
    EXPECT_LT(compareIgnoreCase("ab", "ABC"), 0);
    // Bytes compare unsigned: a umlaut sorts after every ASCII letter.
    EXPECT_GT(compareIgnoreCase("\xE4", "z"), 0);
    EXPECT_EQ(toUpper("a\xE4z-1"), "A\xE4Z-1");
}

// One digit always remains before the decimal comma, so "0,5" stays and "-00,25" becomes "-0,25".
// Outer blanks and a plus are dropped, and a text without digits gets a zero.
TEST(TextHelpersTest, StripLeadingZerosKeepsTheSign) {
    const struct {
        const char* text;
        const char* want;
    } cases[] = {
        {"-007,5", "-7,5"}, {"000", "0"}, {"0,5", "0,5"}, {" 0012 ", "12"},
        {"+05", "5"},       {"", "0"},    {"-", "-0"},    {"-00,25", "-0,25"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(stripLeadingZeros(c.text), c.want);
    }
}

TEST(TextHelpersTest, FormatStringStaysWithinMaxLength) {
    EXPECT_EQ(formatString(20, "%d-%s-%05.1f", 5, "x", 2.3), "5-x-002.3");
    EXPECT_EQ(formatString(3, "%s", "abc"), "abc");
    // Output over the limit gives an empty string, not a cut one, so a caller can't tell it from
    // output that is really empty.
    EXPECT_EQ(formatString(2, "%s", "abc"), "");
    EXPECT_EQ(formatString(10, "%s", ""), "");
    const char* none = nullptr;
    // A null format is refused as empty, not passed to the C library.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat-security"
#endif
    EXPECT_EQ(formatString(10, none), "");
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
    const std::string wide(1000, 'w');
    // The limit counts characters without the terminating zero: exactly 1000 still fit.
    EXPECT_EQ(formatString(1000, "%s", wide.c_str()), wide);
}

}  // namespace
}  // namespace qern::util
