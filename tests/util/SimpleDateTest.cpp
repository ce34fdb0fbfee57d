/*
 * Exercises a calendar date whose arithmetic and comparisons go through a day number, with
 * 01.01.0001 as day 1. The first test establishes that numbering by walking the calendar, and the
 * later ones rely on it for sums, limits and comparisons. A date may hold a day or month that does
 * not exist; whether that matters depends on the operation, so many tables pair such odd values
 * with the outcome. Tests of refused operations also check that the date keeps its old value.
 */
#include "util/Platform.h"
#include "util/SimpleDate.h"

#include <gtest/gtest.h>
#include <boost/lexical_cast.hpp>

#include <ctime>
#include <stdexcept>

namespace qern::util {
namespace {

// Milliseconds in one day.
constexpr std::int64_t day = 86400000;

TEST(SimpleDateTest, DayNumbersRoundTripEveryDayOfTheCalendar) {
    // Walking the calendar day by day counts the day numbers independently of the formula.
    std::int64_t expected = 0;
    // Reused for each day, so a field that fromMillis failed to set would keep a stale value and
    // show up.
    SimpleDate back(1, 1, 1);
    for (std::int32_t year = 1; year <= 9999; ++year) {
        const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
        const std::int32_t lengths[12] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30,
                                          31};
        std::int64_t dayOfYear = 0;
        for (std::int32_t month = 1; month <= 12; ++month) {
            for (std::int32_t dayOfMonth = 1; dayOfMonth <= lengths[month - 1]; ++dayOfMonth) {
                ++expected;
                ++dayOfYear;
                const SimpleDate date(year, month, dayOfMonth);
                // Adds 0 to 6 seconds to the start of the day, so that the conversion back must
                // drop the time within the day.
                back.fromMillis(expected * day + (expected % 7) * 1000);
                // One condition for all checks keeps more than three million rounds cheap, and
                // FAIL leaves the test at the first wrong day instead of reporting every later
                // one.
                if (date.dayNumber() != expected || date.toMillis() != expected * day ||
                    date.dayOfYear() != dayOfYear || back.getYear() != year ||
                    back.getMonth() != month || back.getDay() != dayOfMonth) {
                    FAIL() << date.toString() << ": day number " << date.dayNumber() << ", want "
                           << expected << "; back " << back.toString() << ", day of year "
                           << date.dayOfYear();
                }
            }
        }
    }
    // 9999 years of 365 days plus 2424 leap days.
    EXPECT_EQ(expected, 3652059);
    EXPECT_EQ(SimpleDate(2015, 11, 8).dayNumber(), 735910);
}

TEST(SimpleDateTest, RejectsDatesWithoutADayNumber) {
    const struct {
        SimpleDate date;
        const char* message;
        // Only a month outside 1..12 makes a date useless as an operand; a day number
        // below 1 still counts.
        bool refusedAsOperand;
    } cases[] = {
        {{2015, 13, 1}, "Monat ausserhalb von 1 bis 12 (Jahr 2015, Monat 13, Tag 1)", true},
        {{2015, 0, 1}, "Monat ausserhalb von 1 bis 12 (Jahr 2015, Monat 0, Tag 1)", true},
        {{2015, -1, 1}, "Monat ausserhalb von 1 bis 12 (Jahr 2015, Monat -1, Tag 1)", true},
        {{1, 1, 0}, "Datum vor dem 01.01.0001 (Jahr 1, Monat 1, Tag 0)", false},
        {{0, 12, 31}, "Datum vor dem 01.01.0001 (Jahr 0, Monat 12, Tag 31)", false},
        {{-4, 1, 1}, "Datum vor dem 01.01.0001 (Jahr -4, Monat 1, Tag 1)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // The inner handler checks the message and throws again, so that the outer macro still
        // sees the exception and reports a missing or wrong one.
        EXPECT_THROW(
            {
                try {
                    c.date.dayNumber();
                } catch (const std::out_of_range& e) {
                    EXPECT_STREQ(e.what(), c.message);
                    throw;
                }
            },
            std::out_of_range);
        EXPECT_THROW(c.date.toMillis(), std::out_of_range);
        // Works on a copy because the table entry is const.
        EXPECT_THROW(SimpleDate(c.date) += 1, std::out_of_range);
        // Comparing needs the day number of both sides, so one date without a valid number is
        // enough to make it throw.
        EXPECT_THROW((void)(SimpleDate(2015, 1, 1) == c.date), std::out_of_range);
        // As an operand too: adding (0, 0, 5) is no way to add five days.
        if (c.refusedAsOperand) {
            EXPECT_THROW(SimpleDate(2015, 1, 1) += c.date, std::out_of_range);
        }
    }
    EXPECT_THROW(SimpleDate(2015, 13, 1).dayOfYear(), std::out_of_range);
    EXPECT_THROW(SimpleDate(2015, 1, 1).add(0, 0, 5), std::out_of_range);
}

TEST(SimpleDateTest, RejectsResultsOutsideTheSupportedDays) {
    const struct {
        // The first supported millisecond is 86400000, the start of day 1, so day - 1 is already
        // refused. The same limit applies to day numbers: 735910 days before 08.11.2015 is day 0.
        void (*operation)(SimpleDate&);
        const char* message;
    } cases[] = {
        {[](SimpleDate& d) { d.fromMillis(day - 1); },
         "Millisekundenzahl ausserhalb der unterstuetzten Tage: 86399999"},
        {[](SimpleDate& d) { d.fromMillis(-day); },
         "Millisekundenzahl ausserhalb der unterstuetzten Tage: -86400000"},
        {[](SimpleDate& d) { d.fromMillis(INT64_MAX); },
         "Millisekundenzahl ausserhalb der unterstuetzten Tage: 9223372036854775807"},
        {[](SimpleDate& d) { d.subtractDays(735910); }, "Tagesnummer vor dem 01.01.0001: 0"},
        {[](SimpleDate& d) { d -= SimpleDate(2015, 11, 8); }, "Tagesnummer vor dem 01.01.0001: 0"},
        {[](SimpleDate& d) { d = SimpleDate(2147483647, 12, 31) + 1; },
         "Tagesnummer nach dem Jahr 2147483647: 784352295940"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        SimpleDate date(2015, 11, 8);
        try {
            c.operation(date);
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // In the last row too the date survives, since the sum throws before the assignment takes
        // place.
        EXPECT_EQ(date.toString(), "08.11.2015");
    }
    try {
        // Years up to 2147483647 have day numbers, but their millisecond counts do not all fit, so
        // this conversion has a nearer limit of its own.
        SimpleDate(200000000, 11, 8).toMillis();
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(
            e.what(),
            "Datum zu spaet fuer eine Millisekundenzahl (Jahr 200000000, Monat 11, Tag 8)");
    }
    // About 4.6e18 milliseconds, just under half of the signed 64-bit range, are still accepted.
    // The year 200000000 above, at about 6.3e18, is not.
    const SimpleDate late(146000000, 1, 1);
    EXPECT_EQ(late.toMillis(), late.dayNumber() * day);
}

TEST(SimpleDateTest, ComputesWithDayNumbers) {
    const struct {
        // A date used as an operand stands for its day number, so adding (1, 1, 5) adds 5 days.
        // Adding 0 turns a day outside its month into a real date: 31.02.2015 is three days past
        // 28.02. and becomes 03.03.2015, and day -30 of January 2016 becomes 01.12.2015.
        SimpleDate result;
        const char* want;
    } cases[] = {
        {SimpleDate(2000, 2, 28) + 1, "29.02.2000"},
        {SimpleDate(1900, 2, 28) + 1, "01.03.1900"},
        {SimpleDate(2016, 1, 1) - 1, "31.12.2015"},
        {SimpleDate(2015, 11, 8) + SimpleDate(1, 1, 5), "13.11.2015"},
        {SimpleDate(2015, 11, 8) - SimpleDate(1, 1, 8), "31.10.2015"},
        {SimpleDate(2015, 11, 8) + 365, "07.11.2016"},
        {SimpleDate(2015, 11, 8) + -735909, "01.01.0001"},
        {SimpleDate(2015, 2, 31) + 0, "03.03.2015"},
        {SimpleDate(2016, 1, -30) + 0, "01.12.2015"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(c.result.toString(), c.want);
    }
    SimpleDate date(2015, 12, 31);
    date.addDays(1);
    // From 01.01.2016 this leads to 02.02.2016; the 2 days and 1 day taken off next give
    // 30.01.2016.
    date.add(1, 2, 1);  // day number 32
    date -= 2;
    date.subtract(1, 1, 1);
    EXPECT_EQ(date.toString(), "30.01.2016");
    EXPECT_EQ(SimpleDate(2016, 12, 31).dayOfYear(), 366);
    EXPECT_EQ(SimpleDate(2015, 12, 31).dayOfYear(), 365);
}

// An operand is a count of days, and it counts also where it is no date of its own: only
// the result has to be one.
TEST(SimpleDateTest, OperandsBeforeTheFirstDayStillCount) {
    const struct {
        const char* name;
        void (*operation)(SimpleDate&);
        // The day before 01.01.0001 counts 0, whether written (1, 1, 0) or (0, 12, 31), and (0,
        // 12, 30) counts -1. Adding -1 therefore moves back a day, and subtracting it moves
        // forward.
        const char* want;
    } cases[] = {
        {"add (1, 1, 0)", [](SimpleDate& d) { d.add(1, 1, 0); }, "08.11.2015"},
        {"subtract (1, 1, 0)", [](SimpleDate& d) { d.subtract(1, 1, 0); }, "08.11.2015"},
        {"add (0, 12, 31)", [](SimpleDate& d) { d.add(0, 12, 31); }, "08.11.2015"},
        {"add (0, 12, 30)", [](SimpleDate& d) { d.add(0, 12, 30); }, "07.11.2015"},
        {"subtract (0, 12, 30)", [](SimpleDate& d) { d.subtract(0, 12, 30); }, "09.11.2015"},
        {"add (-4, 1, 1)", [](SimpleDate& d) { d.add(-4, 1, 1); }, "09.11.2010"},
        {"+= (1, 1, 0)", [](SimpleDate& d) { d += SimpleDate(1, 1, 0); }, "08.11.2015"},
        {"- (1, 1, -1)", [](SimpleDate& d) { d = d - SimpleDate(1, 1, -1); }, "09.11.2015"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimpleDate date(2015, 11, 8);
        c.operation(date);
        EXPECT_EQ(date.toString(), c.want);
    }

    const struct {
        SimpleDate date;
        void (*operation)(SimpleDate&);
        // These sums land one day outside the supported range: day 1 plus -1 or minus 1 gives 0,
        // and the last day minus -1 gives the day after it.
        const char* message;
    } refused[] = {
        {{1, 1, 1}, [](SimpleDate& d) { d.add(0, 12, 30); }, "Tagesnummer vor dem 01.01.0001: 0"},
        {{1, 1, 1},
         [](SimpleDate& d) { d -= SimpleDate(1, 1, 1); },
         "Tagesnummer vor dem 01.01.0001: 0"},
        {{2147483647, 12, 31},
         [](SimpleDate& d) { d.subtract(1, 1, -1); },
         "Tagesnummer nach dem Jahr 2147483647: 784352295940"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.message);
        SimpleDate date = c.date;
        // Taken before the operation because the starting dates differ from row to row.
        const std::string before = date.toString();
        try {
            c.operation(date);
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(date.toString(), before);
    }
    SimpleDate last(2147483647, 12, 31);
    // An operand that counts 0 days is accepted even on the last supported day.
    last.add(1, 1, 0);
    EXPECT_EQ(last.toString(), "31.12.2147483647");
}

TEST(SimpleDateTest, ComparesDayNumbers) {
    // 2015 has no 29 February, so that date has the same day number as 1 March. In the leap year
    // 2016 the two differ.
    EXPECT_EQ(SimpleDate(2015, 2, 29), SimpleDate(2015, 3, 1));
    EXPECT_NE(SimpleDate(2016, 2, 29), SimpleDate(2016, 3, 1));
    EXPECT_LT(SimpleDate(2015, 12, 31), SimpleDate(2016, 1, 1));
    EXPECT_LE(SimpleDate(2015, 12, 31), SimpleDate(2015, 12, 31));
    // Day 32 of January is 1 February, and day 0 of February is 31 January.
    EXPECT_GT(SimpleDate(2015, 1, 32), SimpleDate(2015, 2, 0));
    EXPECT_GE(SimpleDate(1, 1, 1), SimpleDate(1, 1, 1));
}

// Parsing stores the three numbers as read, without moving them to a real date: 31.02.2015 keeps
// day 31, and even 00.00.0000 is accepted although it has no day number. Signs are allowed, blanks
// are not.
TEST(SimpleDateTest, ParsesDottedDates) {
    const struct {
        const char* text;
        std::int32_t year, month, day;
    } cases[] = {
        {"08.11.2015", 2015, 11, 8}, {"31.02.2015", 2015, 2, 31}, {"1.1.1", 1, 1, 1},
        {"+1.-2.0003", 3, -2, 1},    {"00.00.0000", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SimpleDate date(9, 9, 9);
        date.parse(c.text);
        EXPECT_EQ(date.getYear(), c.year);
        EXPECT_EQ(date.getMonth(), c.month);
        EXPECT_EQ(date.getDay(), c.day);
    }
    for (const char* text : {"", "08.11", "08.11.", "08.11.2015.", "08.11.2015 ", " 08.11.2015",
                             "a.b.c", "08-11-2015", "8..2015"}) {
        SCOPED_TRACE(text);
        // The old value must survive, even where the first parts of the text, as in "08.11.",
        // could be read before the failure.
        SimpleDate date(2001, 2, 3);
        EXPECT_THROW(date.parse(text), boost::bad_lexical_cast);
        EXPECT_EQ(date.toString(), "03.02.2001");
    }
}

TEST(SimpleDateTest, TodayIsTheLocalDate) {
    const std::time_t before = std::time(nullptr);
    const SimpleDate today;
    const std::time_t after = std::time(nullptr);
    std::tm first{};
    std::tm last{};
    // Asserted rather than expected, because the fields are used right below.
    ASSERT_TRUE(qern::util::platform::localtime64(before, first));
    ASSERT_TRUE(qern::util::platform::localtime64(after, last));
    const SimpleDate earliest(first.tm_year + 1900, first.tm_mon + 1, first.tm_mday);
    const SimpleDate latest(last.tm_year + 1900, last.tm_mon + 1, last.tm_mday);
    // Midnight may pass between the two clock readings, so either date is right.
    EXPECT_TRUE(today == earliest || today == latest) << today.toString();
    SimpleDate reset(1, 1, 1);
    reset.setToday();
    // Only the lower bound holds here, as the date is set after the second reading.
    EXPECT_GE(reset, earliest);
}

}  // namespace
}  // namespace qern::util
