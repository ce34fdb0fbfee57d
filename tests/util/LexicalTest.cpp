#include "util/Lexical.h"

#include <gtest/gtest.h>
#include <boost/lexical_cast.hpp>

#include <cstdint>
#include <limits>

namespace qern::util {
namespace {

TEST(LexicalTest, ToStringWritesPlainDecimalsAndTruthWords) {
    EXPECT_EQ(toString(0), "0");
    EXPECT_EQ(toString(-5), "-5");
    EXPECT_EQ(toString(std::numeric_limits<std::int32_t>::max()), "2147483647");
    EXPECT_EQ(toString(std::numeric_limits<std::int32_t>::min()), "-2147483648");
    EXPECT_EQ(toString(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
    EXPECT_EQ(toString(std::int16_t{-32768}), "-32768");
    EXPECT_EQ(toString(std::int64_t{1234567890123}), "1234567890123");
    EXPECT_EQ(toString(true), "true");
    EXPECT_EQ(toString(false), "false");
}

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
    for (const char* text : {"", "+", "-", " 12", "12 ", "1.0", "2147483648", "-2147483649", "+-1",
                             "1,000", "AB", "99999999999999999999"}) {
        SCOPED_TRACE(text);
        try {
            fromString(text);
            ADD_FAILURE() << "no exception";
        } catch (const boost::bad_lexical_cast& e) {
            EXPECT_STREQ(e.what(),
                         "bad lexical cast: source type value could not be interpreted as target");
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
    EXPECT_EQ(fromString("4x", 42), 42);
}

}  // namespace
}  // namespace qern::util
