/*
 * Checks the conversions between text and values: 32-bit and 64-bit integers, double, float and
 * bool. The type comes from the template argument or from the default value, and is a 32-bit
 * integer when neither is given. Without a default, unreadable text throws
 * boost::bad_lexical_cast; with one, the default comes back instead. Each type has its own rules
 * for blanks, signs and decimal marks, so the tables differ from type to type.
 */
#include "util/Lexical.h"

#include <gtest/gtest.h>
#include <boost/lexical_cast.hpp>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <type_traits>

namespace qern::util {
namespace {

TEST(LexicalTest, ToStringWritesPlainDecimalsAndTruthWords) {
    EXPECT_EQ(toString(0), "0");
    EXPECT_EQ(toString(-5), "-5");
    EXPECT_EQ(toString(std::numeric_limits<std::int32_t>::max()), "2147483647");
    // The smallest value has no positive counterpart in its type, so code that negates first and
    // then writes digits would overflow here.
    EXPECT_EQ(toString(std::numeric_limits<std::int32_t>::min()), "-2147483648");
    EXPECT_EQ(toString(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
    EXPECT_EQ(toString(std::int16_t{-32768}), "-32768");
    EXPECT_EQ(toString(std::int64_t{1234567890123}), "1234567890123");
    EXPECT_EQ(toString(true), "true");
    EXPECT_EQ(toString(false), "false");
}

// Leading zeros don't mean octal: "09" is 9, though 9 is no octal digit. The two limits are the
// last values that fit.
TEST(LexicalTest, FromStringReadsTheWholeText) {
    const struct {
        const char* text;
        std::int32_t want;
    } cases[] = {
        {"007", 7},
        {"+12", 12},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"2147483647", std::numeric_limits<std::int32_t>::max()},
        {"-0", 0},
        {"09", 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fromString(c.text), c.want);
    }
}

TEST(LexicalTest, FromStringRejectsAnythingElseWithTheBoostMessage) {
    // 2147483648 and -2147483649 lie one step outside the range, and the last text would not fit
    // 64 bits either. Blanks are refused on both sides.
    for (const char* text : {"", "+", "-", " 12", "12 ", "1.0", "2147483648", "-2147483649", "+-1",
                             "1,000", "AB", "99999999999999999999"}) {
        SCOPED_TRACE(text);
        try {
            fromString(text);
            ADD_FAILURE() << "no exception";
        } catch (const boost::bad_lexical_cast& e) {
            EXPECT_STREQ(e.what(),
                         "bad lexical cast: source type value could not be interpreted as target");
            // The source type is std::string although a char pointer was passed, and callers that
            // read the exception can see this.
            EXPECT_EQ(e.source_type(), typeid(std::string));
            EXPECT_EQ(e.target_type(), typeid(int));
        }
    }
}

TEST(LexicalTest, FromStringWithDefaultFallsBackOnAnyFailure) {
    EXPECT_EQ(fromString("AB", 0), 0);
    EXPECT_EQ(fromString("", 0), 0);
    EXPECT_EQ(fromString("09", 0), 9);
    EXPECT_EQ(fromString("2147483648", -1), -1);
    // A readable start is not enough: "4x" gives the default 42, not 4.
    EXPECT_EQ(fromString("4x", 42), 42);
}

TEST(LexicalTest, PlainCallsKeepMeaningInt32) {
    // The compiler checks these, so a changed return type stops the build. The default decides the
    // type: 0 keeps the 32-bit integer, 0.0 makes it double.
    static_assert(std::is_same_v<decltype(fromString("1")), std::int32_t>);
    static_assert(std::is_same_v<decltype(fromString("1", 0)), std::int32_t>);
    static_assert(std::is_same_v<decltype(fromString("1", 0.0)), double>);
    static_assert(std::is_same_v<decltype(toString(1)), std::string>);
    EXPECT_EQ(toString(7), "7");
}

// Six significant digits are kept and trailing zeros dropped, so the text may not read back as the
// same value: 3.14159265 becomes 3,14159. Large and small values switch to an exponent, as 1234567
// does.
TEST(LexicalTest, ToStringWritesDoublesWithADecimalComma) {
    const struct {
        double value;
        const char* want;
    } cases[] = {
        {1.5, "1,5"},
        {-2.25, "-2,25"},
        {100.0, "100"},
        {3.14159265, "3,14159"},
        {1234567.0, "1,23457e+06"},
        {0.00001, "1e-05"},
        {0.0, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(toString(c.value), c.want);
    }
}

// Shared by the types below: the conversion must throw, and the exception must name `target` as
// the type asked for. The result of the conversion is not looked at.
void expectBadCast(const std::function<void()>& convert, const std::type_info& target) {
    try {
        convert();
        ADD_FAILURE() << "no exception";
    } catch (const boost::bad_lexical_cast& e) {
        EXPECT_STREQ(e.what(),
                     "bad lexical cast: source type value could not be interpreted as target");
        EXPECT_EQ(e.source_type(), typeid(std::string));
        EXPECT_EQ(e.target_type(), target);
    }
}

// Blanks around the number and after the sign are dropped, and a missing digit counts as zero: "
// -,5 " is -0.5 and "," is 0. The wanted values are exact in binary, so plain equality works.
TEST(LexicalTest, FromStringReadsGermanDecimalsAsDouble) {
    const struct {
        const char* text;
        double want;
    } cases[] = {
        {"  -,5 ", -0.5}, {"12,5", 12.5}, {"+ 3", 3.0}, {"007", 7.0},
        {"-12", -12.0},   {"1,", 1.0},    {",", 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fromString<double>(c.text), c.want);
    }
    // A point is no decimal text; a lone sign passes the text check but is no number.
    for (const char* text :
         {"1.5", "", "  ", "-", "+", "1,2,3", "1e5", "inf", "nan", "1 ,5", "--1"}) {
        SCOPED_TRACE(text);
        expectBadCast([text] { fromString<double>(text); }, typeid(double));
    }
    // The point makes the text unreadable as a double, so the default 2.5 comes back; with a comma
    // the value itself does.
    EXPECT_EQ(fromString("1.5", 2.5), 2.5);
    EXPECT_EQ(fromString("1,5", 2.5), 1.5);
}

// Unlike double, float takes a point as well as a comma, exponents, "inf" and "nan", but no blanks
// at either end.
TEST(LexicalTest, FromStringReadsFloatWithoutChecks) {
    EXPECT_EQ(fromString<float>("1,5"), 1.5f);
    EXPECT_EQ(fromString<float>("1.5"), 1.5f);
    EXPECT_EQ(fromString<float>("-2e3"), -2000.0f);
    EXPECT_TRUE(std::isinf(fromString<float>("inf")));
    // A NaN is unequal even to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(fromString<float>("nan")));
    for (const char* text : {" 1,5", "1,5 ", "", "x"}) {
        SCOPED_TRACE(text);
        expectBadCast([text] { fromString<float>(text); }, typeid(float));
    }
    EXPECT_EQ(fromString(" 1,5", 0.25f), 0.25f);
}

TEST(LexicalTest, FromStringReads64BitIntegers) {
    EXPECT_EQ(fromString<std::int64_t>("9223372036854775807"),
              std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(fromString<std::int64_t>("-9223372036854775808"),
              std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(fromString<std::int64_t>("+0042"), 42);
    // The first two texts are one step beyond the limits read above.
    for (const char* text : {"9223372036854775808", "-9223372036854775809", " 1", "1,0", ""}) {
        SCOPED_TRACE(text);
        expectBadCast([text] { fromString<std::int64_t>(text); }, typeid(std::int64_t));
    }
    // The default's type selects the 64-bit conversion, so no template argument is needed.
    EXPECT_EQ(fromString("x", std::int64_t{-7}), -7);
}

// English and German words count in any mix of case shown here, and of the numbers only 1 and 0.
// Blanks or extra letters are refused, so "jaa" is not "JA".
TEST(LexicalTest, FromStringReadsTruthWords) {
    const struct {
        const char* text;
        bool want;
    } cases[] = {
        {"true", true},   {"YES", true}, {"JA", true},    {"Ok", true}, {"1", true},
        {"False", false}, {"no", false}, {"Nein", false}, {"0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fromString<bool>(c.text), c.want);
    }
    for (const char* text : {" true", "true ", "", "2", "jaa", "wahr", "y"}) {
        SCOPED_TRACE(text);
        expectBadCast([text] { fromString<bool>(text); }, typeid(bool));
    }
    // Both defaults are tried, since one alone would also pass if unknown words had a fixed
    // result.
    EXPECT_TRUE(fromString("vielleicht", true));
    EXPECT_FALSE(fromString("vielleicht", false));
}

}  // namespace
}  // namespace qern::util
