/*
 * Checks a time of day through its conversions to and from counts, its arithmetic across midnight,
 * its parser and its reading of the clock. Tables pair inputs with expected results, and a trace
 * of one value from the row helps to find a failing case. Where the whole time matters, it is
 * compared as text through one helper, milliseconds included. Tests that overwrite a time start
 * from 01:02:03.004, so that a field left over from before would show.
 */
#include "util/Platform.h"
#include "util/SimpleTime.h"

#include <gtest/gtest.h>
#include <boost/lexical_cast.hpp>

#include <ctime>

namespace qern::util {
namespace {

std::string withMillis(const SimpleTime& time) {
    // %X gives the milliseconds as three digits here, so 7 becomes ".007"; it isn't the locale's
    // time as in strftime.
    return time.format("%T.%X");
}

// An hour, minute or second out of range counts as zero, while milliseconds count whatever their
// value. So 25:10 is worth ten minutes, 600000, and -1:60:61 with 5 ms is worth 5.
TEST(SimpleTimeTest, CountsOnlyComponentsInRange) {
    const struct {
        SimpleTime time;
        std::int64_t millis;
    } cases[] = {
        {{14, 5, 9, 7}, 50709007}, {{25, 10, 0, 0}, 600000}, {{23, 59, 59, 999}, 86399999},
        {{-1, 60, 61, 5}, 5},      {{0, 0, 0, 1500}, 1500},  {{0, 0, 0, -20}, -20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.millis);
        EXPECT_EQ(c.time.toMillis(), c.millis);
        // Seconds leave the millisecond field out instead of carrying it: 1500 ms gives (1500 -
        // 1500) / 1000 = 0, not 1.
        EXPECT_EQ(c.time.toSeconds(), (c.millis - c.time.getMillisecond()) / 1000);
    }
    // Comparisons go by the count, so times with different fields can be equal, and 24:00, which
    // counts as 0, is below 23:00.
    EXPECT_EQ(SimpleTime(25, 10, 0, 0), SimpleTime(0, 10, 0, 0));
    EXPECT_LT(SimpleTime(0, 0, 0, 999), SimpleTime(0, 0, 1, 0));
    EXPECT_GT(SimpleTime(23, 0, 0, 0), SimpleTime(24, 0, 0, 0));
    // Both sides are 3600000: the 60 and the 3600 are out of range and add nothing, and the
    // milliseconds alone make the hour.
    EXPECT_LE(SimpleTime(1, 0, 0, 0), SimpleTime(0, 60, 3600, 3600000));
    EXPECT_GE(SimpleTime(1, 0, 0, 0), SimpleTime(0, 59, 59, 1000));
    EXPECT_NE(SimpleTime(1, 0, 0, 0), SimpleTime(0, 59, 59, 999));
}

TEST(SimpleTimeTest, SplitsCountsOfOneDay) {
    const struct {
        std::int64_t millis;
        const char* want;
    } cases[] = {
        {0, "00:00:00.000"},        {50709007, "14:05:09.007"}, {86399999, "23:59:59.999"},
        {86400000, "00:00:00.000"}, {-1, "00:00:00.000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.millis);
        SimpleTime time(1, 2, 3, 4);
        // A count outside one day gives midnight and isn't wrapped: -1 does not become
        // 23:59:59.999.
        time.fromMillis(c.millis);
        EXPECT_EQ(withMillis(time), c.want);
    }
    SimpleTime time(1, 2, 3, 4);
    time.fromSeconds(3661);
    EXPECT_EQ(withMillis(time), "01:01:01.000");
    time.fromSeconds(86400);
    EXPECT_EQ(withMillis(time), "00:00:00.000");
}

// The day count is the floor of the total, so the time left over is never negative: 0 - 200000000
// ms is -3 days plus 59200000 ms, which is 16:26:40.
TEST(SimpleTimeTest, AddAndSubtractCarryWholeDaysRoundedDown) {
    const struct {
        SimpleTime start;
        bool add;
        SimpleTime operand;
        const char* want;
        std::int32_t days;
    } cases[] = {
        {{2, 0, 0, 0}, true, {23, 0, 0, 0}, "01:00:00.000", 1},
        {{12, 0, 0, 0}, true, {11, 59, 59, 999}, "23:59:59.999", 0},
        {{23, 59, 59, 999}, true, {0, 0, 0, 1}, "00:00:00.000", 1},
        {{0, 0, 0, 0}, true, {0, 0, 0, 200000000}, "07:33:20.000", 2},
        {{5, 0, 0, 0}, true, {0, 0, 0, -21600000}, "23:00:00.000", -1},
        {{14, 5, 9, 7}, false, {14, 5, 9, 7}, "00:00:00.000", 0},
        {{14, 5, 9, 7}, false, {2, 0, 0, 8}, "12:05:08.999", 0},
        {{1, 0, 0, 0}, false, {2, 0, 0, 0}, "23:00:00.000", -1},
        {{0, 0, 0, 0}, false, {0, 0, 0, 1}, "23:59:59.999", -1},
        {{0, 0, 0, 0}, false, {0, 0, 0, 200000000}, "16:26:40.000", -3},
        {{0, 0, 0, 0}, false, {0, 0, 0, -86400000}, "00:00:00.000", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        SimpleTime time = c.start;
        const auto& o = c.operand;
        const std::int32_t days =
            c.add ? time.add(o.getHour(), o.getMinute(), o.getSecond(), o.getMillisecond())
                  : time.subtract(o.getHour(), o.getMinute(), o.getSecond(), o.getMillisecond());
        EXPECT_EQ(withMillis(time), c.want);
        EXPECT_EQ(days, c.days);
        // The operators must reach the same time, but give no day count.
        EXPECT_EQ(withMillis(c.add ? c.start + c.operand : c.start - c.operand), c.want);
    }
    SimpleTime time(22, 0, 0, 0);
    time += SimpleTime(3, 0, 0, 0);
    time -= SimpleTime(2, 30, 0, 0);
    EXPECT_EQ(withMillis(time), "22:30:00.000");
}

TEST(SimpleTimeTest, ParsesColonTimes) {
    const struct {
        const char* text;
        std::int32_t hour, minute, second;
    } cases[] = {
        {"14:05:09", 14, 5, 9},   {"7:5:9", 7, 5, 9},       {"x14:05:09", 14, 5, 9},
        {"1 23:00:00", 23, 0, 0}, {"25:61:-1", 25, 61, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SimpleTime time(1, 2, 3, 4);
        // Range isn't checked here: "25:61:-1" is stored as it stands. Text before the hour's
        // digits is passed over, and the milliseconds become 0.
        time.parse(c.text);
        EXPECT_EQ(time.getHour(), c.hour);
        EXPECT_EQ(time.getMinute(), c.minute);
        EXPECT_EQ(time.getSecond(), c.second);
        EXPECT_EQ(time.getMillisecond(), 0);
    }
    for (const char* text :
         {"14:05", "14:05:", ":05:09", "", "14-05-09", "1x:05:09", "14:05:09 "}) {
        SCOPED_TRACE(text);
        SimpleTime time(1, 2, 3, 4);
        EXPECT_THROW(time.parse(text), boost::bad_lexical_cast);
        // A failed parse must leave the time as it was, even when the hour and minute were
        // readable.
        EXPECT_EQ(withMillis(time), "01:02:03.004");
    }
}

TEST(SimpleTimeTest, NowIsTheLocalTimeOfDay) {
    const std::time_t before = std::time(nullptr);
    const SimpleTime now;
    const std::time_t after = std::time(nullptr);
    std::tm first{};
    std::tm last{};
    ASSERT_TRUE(qern::util::platform::localtime64(before, first));
    ASSERT_TRUE(qern::util::platform::localtime64(after, last));
    // Past midnight the count starts again from 0, and the bounds below would no longer be in
    // order.
    if (last.tm_mday != first.tm_mday) GTEST_SKIP() << "midnight passed";
    EXPECT_GE(now.toSeconds(),
              SimpleTime(first.tm_hour, first.tm_min, first.tm_sec, 0).toSeconds());
    EXPECT_LE(now.toSeconds(), SimpleTime(last.tm_hour, last.tm_min, last.tm_sec, 0).toSeconds());
    EXPECT_GE(now.getMillisecond(), 0);
    EXPECT_LE(now.getMillisecond(), 999);
}

}  // namespace
}  // namespace qern::util
