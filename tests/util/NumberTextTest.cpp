/*
 * Checks the helpers for German number text: writing a double with a decimal comma, recognising
 * decimal and integer texts, bringing a number into a plain form, and reading truth words. Each is
 * a plain function from input to result, so the tables can be extended row by row.
 */
#include "util/NumberText.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <iomanip>
#include <sstream>

namespace qern::util {
namespace {

// A negative precision acts as if none were given, as in printf, hence six decimals for 0.5. With
// precision 0 the comma goes too.
TEST(NumberTextTest, FormatDecimalWritesFixedPointWithAComma) {
    const struct {
        double value;
        int precision;
        const char* want;
    } cases[] = {
        {3.14159, 2, "3,14"},  {1234.5, 1, "1234,5"}, {-2.5, 1, "-2,5"},
        {1.0, 3, "1,000"},     {2.0, 0, "2"},         {1e20, 0, "100000000000000000000"},
        {0.5, -1, "0,500000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(formatDecimal(c.value, c.precision), c.want);
    }
}

TEST(NumberTextTest, FormatDecimalServesAnyLength) {
    // A fixed buffer of 250 characters would cut these; a stream in fixed notation is the
    // independent answer.
    const struct {
        double value;
        int precision;
    } cases[] = {{1e300, 2}, {-DBL_MAX, 0}, {1.0 / 3.0, 400}, {DBL_MIN, 330}};
    // 1e300 with two decimals takes 301 digits, a comma and two more, 304 characters in all.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.precision);
        std::ostringstream stream;
        stream << std::fixed << std::setprecision(c.precision) << c.value;
        std::string want = stream.str();
        const auto point = want.find('.');
        // Without decimals the stream writes no point, so there may be nothing to replace.
        if (point != std::string::npos) want[point] = ',';
        const std::string text = formatDecimal(c.value, c.precision);
        EXPECT_GT(text.size(), 250u);
        EXPECT_EQ(text, want);
    }
}

// Blanks and line ends around the text are ignored, but not between digits. A lone sign or comma
// passes as decimal but not as integer. Two decimals means exactly two digits after the comma:
// "12,50" passes, "12,5" does not.
TEST(NumberTextTest, RecognisesDecimalAndIntegerTexts) {
    const struct {
        const char* text;
        bool decimal;
        bool integer;
        bool twoDecimals;
    } cases[] = {
        {" 12,5 ", true, false, false},    {"12,50", true, false, true},
        {" -1,25\r\n", true, false, true}, {",50", true, false, true},
        {"1,2,3", false, false, false},    {"1.5", false, false, false},
        {"12.50", false, false, false},    {"0012", true, true, false},
        {" -3 ", true, true, false},       {"+ 7", true, true, false},
        {"-", true, false, false},         {",", true, false, false},
        {"", false, false, false},         {" \t", false, false, false},
        {"--1", false, false, false},      {"12a", false, false, false},
        {"1 2", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isDecimalText(c.text), c.decimal);
        EXPECT_EQ(isIntegerText(c.text), c.integer);
        EXPECT_EQ(hasTwoDecimals(c.text), c.twoDecimals);
    }
}

// Blanks and a plus are dropped, a minus stays, and a 0 goes in front of whatever is not a digit:
// "  -,5 " becomes "-0,5". Nothing is validated, so "x1" becomes "0x1"; with nothing after the
// sign, no 0 is added.
TEST(NumberTextTest, NormalizeNumberKeepsTheSignAndLeadsWithADigit) {
    const struct {
        const char* text;
        const char* want;
    } cases[] = {
        {"  -,5 ", "-0,5"}, {"+3", "3"}, {"- 5", "-5"}, {"12,5", "12,5"},
        {",", "0,"},        {"-", "-"},  {"", ""},      {"x1", "0x1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(normalizeNumber(c.text), c.want);
    }
}

TEST(NumberTextTest, IsTrueOnlyForTrueWords) {
    for (const char* text : {"true", "JA", "Ok", "yes", "1"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(isTrue(text));
    }
    // Unknown words are simply false and throw nothing; a leading blank is enough to make "true"
    // unknown.
    for (const char* text : {"maybe", "false", "nein", "0", " true", ""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(isTrue(text));
    }
}

}  // namespace
}  // namespace qern::util
