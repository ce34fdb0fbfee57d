/*
 * Exercises a version of four signed 16-bit parts that is read from loose text, written with
 * commas and compared part by part. Reading and writing share one table, comparison uses a second
 * one, and the last test covers stream output and the two fixed versions.
 */
#include "util/QernVersion.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qern::util {
namespace {

TEST(QernVersionTest, ReadsTheNumbersOfAnyText) {
    const struct {
        const char* text;
        // Each run of digits is a number and anything else separates, so the minus in "-5" is
        // lost. A number above 32767 ends the reading: "1.40000.3.4" keeps only the 1. Parts not
        // reached stay 0.
        std::int16_t parts[4];
        // Text without a usable number is written as empty text, not as four zeros.
        const char* written;
    } cases[] = {
        {"2015, 11, 8, 0", {2015, 11, 8, 0}, "2015, 11, 8, 0"},
        {"22.0.0.0", {22, 0, 0, 0}, "22, 0, 0, 0"},
        {"", {0, 0, 0, 0}, ""},
        {"no digits", {0, 0, 0, 0}, ""},
        {"1.2", {1, 2, 0, 0}, "1, 2, 0, 0"},
        {"version 1.2-beta3", {1, 2, 3, 0}, "1, 2, 3, 0"},
        {"-5", {5, 0, 0, 0}, "5, 0, 0, 0"},
        {"1.40000.3.4", {1, 0, 0, 0}, "1, 0, 0, 0"},
        {"32767.1", {32767, 1, 0, 0}, "32767, 1, 0, 0"},
        {"32768", {0, 0, 0, 0}, ""},
        {"0000000000000012.007", {12, 7, 0, 0}, "12, 7, 0, 0"},
        {"1.2.3.4.5", {1, 2, 3, 4}, "1, 2, 3, 4"},
        {"0.0.0.1", {0, 0, 0, 1}, "0, 0, 0, 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        for (const QernVersion& version : {QernVersion(std::string(c.text)), QernVersion(c.text)}) {
            EXPECT_EQ(version.getMajor(), c.parts[0]);
            EXPECT_EQ(version.getMinor(), c.parts[1]);
            EXPECT_EQ(version.getBuild(), c.parts[2]);
            EXPECT_EQ(version.getRevision(), c.parts[3]);
            EXPECT_EQ(version.toString(), c.written);
        }
    }
    // A null pointer reads like empty text.
    EXPECT_EQ(QernVersion(static_cast<const char*>(nullptr)).toString(), "");
    EXPECT_EQ(QernVersion().toString(), "");
    EXPECT_EQ(QernVersion(-1, 2, 3, 4).toString(), "-1, 2, 3, 4");
}

TEST(QernVersionTest, ComparesTheFirstFourPartsInOrder) {
    const struct {
        const char* a;
        const char* b;
        // The sign of the expected comparison. Parts compare as numbers, so 1.10 is above 1.9.
        int order;
    } cases[] = {
        {"0.0.0.1", "0.0.0.0", 1}, {"1.10", "1.9", 1},    {"1.2.3.4.5", "1.2.3.4", 0},
        {"2", "10", -1},           {"1.2", "1.2.0.0", 0}, {"22.0.0.0", "23, 2, 6, 0", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const QernVersion a(c.a);
        const QernVersion b(c.b);
        // Checking all six operators against one expected order keeps them from contradicting each
        // other.
        EXPECT_EQ(a == b, c.order == 0);
        EXPECT_EQ(a != b, c.order != 0);
        EXPECT_EQ(a < b, c.order < 0);
        EXPECT_EQ(a <= b, c.order <= 0);
        EXPECT_EQ(a > b, c.order > 0);
        EXPECT_EQ(a >= b, c.order >= 0);
    }
    // Parts are signed: a negative one sorts first.
    EXPECT_LT(QernVersion(-1, 0, 0, 0), QernVersion());
}

TEST(QernVersionTest, WritesToStreamsAndKnowsThePluginsVersions) {
    std::ostringstream stream;
    stream << QernVersion("1.2") << "|" << QernVersion();
    EXPECT_EQ(stream.str(), "1, 2, 0, 0|");
    EXPECT_EQ(newFileVersion()->toString(), "2015, 11, 8, 0");
    EXPECT_EQ(newProductVersion()->toString(), "23, 2, 6, 0");
    EXPECT_GT(*newProductVersion(), QernVersion(22, 0, 0, 0));
}

}  // namespace
}  // namespace qern::util
