/*
 * Exercises a calendar date joined to a time of day with milliseconds: formatting, parsing,
 * differences, arithmetic and comparison. Many tests build their values from dotted text, run one
 * operation and compare the formatted result, so a broken parser or formatter also shows up in the
 * arithmetic tests. The compact parser and the differences are checked field by field instead. The
 * current time has no fixed answer, so it is bracketed between two readings of the system clock.
 */
#include "util/Platform.h"
#include "util/QernDate.h"

#include <gtest/gtest.h>
#include <boost/lexical_cast.hpp>
#include <boost/numeric/conversion/cast.hpp>

#include <ctime>
#include <stdexcept>

namespace qern::util {
namespace {

// The text form has no place for milliseconds and leaves them at 0, so they are set afterwards.
// They need not stay below 1000: the comparison test passes 86400000 to get a whole extra day.
QernDate at(const char* text, std::int32_t millisecond = 0) {
    QernDate date(text);
    date.setMillisecond(millisecond);
    return date;
}

TEST(QernDateTest, FormatsPlaceholders) {
    const struct {
        const char* date;
        std::int32_t millisecond;
        // Only known placeholders are replaced, others stay as written. "%%" is no escape: in
        // "%%d" the first percent sign stays and "%d" still becomes the day, which gives "%08".
        const char* pattern;
        // On the 12-hour clock hours 0 and 12 are both written as 12, and 13 becomes 01. %C and %y
        // split the year at the hundreds, so 12345 gives 123 and 45.
        const char* want;
    } cases[] = {
        {"08.11.2015 14:05:09", 7, "%d.%m.%Y %H:%M:%S", "08.11.2015 14:05:09"},
        {"08.11.2015 14:05:09", 7, "%H", "14"},
        {"08.11.2015 14:05:09", 7, "%I%p", "02pm"},
        {"08.11.2015 14:05:09", 7, "%M", "05"},
        {"08.11.2015 14:05:09", 7, "%r", "02:05:09 pm"},
        {"08.11.2015 14:05:09", 7, "%R", "14:05"},
        {"08.11.2015 14:05:09", 7, "%S", "09"},
        {"08.11.2015 14:05:09", 7, "%T", "14:05:09"},
        {"08.11.2015 14:05:09", 7, "%X", "007"},
        {"08.11.2015 14:05:09", 7, "%C", "20"},
        {"08.11.2015 14:05:09", 7, "%d", "08"},
        {"08.11.2015 14:05:09", 7, "%D", "08.11.15"},
        {"08.11.2015 14:05:09", 7, "%e", "8"},
        {"08.11.2015 14:05:09", 7, "%F", "08.11.2015"},
        {"08.11.2015 14:05:09", 7, "%m", "11"},
        {"08.11.2015 14:05:09", 7, "%y", "15"},
        {"08.11.2015 14:05:09", 7, "%Y", "2015"},
        {"08.11.2015 14:05:09", 7, "%c", "14:05:09 08.11.2015"},
        {"08.11.2015 14:05:09", 7, "[%c] %X", "[14:05:09 08.11.2015] 007"},
        {"08.11.2015 14:05:09", 7, "no placeholders", "no placeholders"},
        {"08.11.2015 14:05:09", 7, "%%d %h %P %%", "%08 %h %P %%"},
        {"08.11.2015 00:00:00", 0, "%I %p", "12 am"},
        {"08.11.2015 12:00:00", 0, "%I %p", "12 pm"},
        {"08.11.2015 00:30:00", 0, "%r", "12:30:00 am"},
        {"08.11.2015 11:59:59", 999, "%I %p %X", "11 am 999"},
        {"08.11.2015 13:00:00", 0, "%I", "01"},
        {"08.11.2015 23:00:00", 0, "%I%p", "11pm"},
        {"01.02.0005 01:02:03", 4, "%Y %C %y %e %D", "0005 00 05 1 01.02.05"},
        {"31.12.12345 01:02:03", 4, "%Y %C %y", "12345 123 45"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + c.pattern);
        EXPECT_EQ(at(c.date, c.millisecond).format(c.pattern), c.want);
    }
    // A date alone fills in only date placeholders and a time alone only time placeholders. %c
    // needs both halves, so either one leaves it as text.
    EXPECT_EQ(SimpleDate(2015, 11, 8).format("%c %H %F"), "%c %H 08.11.2015");
    EXPECT_EQ(SimpleTime(14, 5, 9, 7).format("%c %d %T"), "%c %d 14:05:09");
}

// One or more blanks may separate the date from the time. A date with nothing but a blank after it
// counts as a date at midnight.
TEST(QernDateTest, ReadsDateAndTimeText) {
    const struct {
        const char* text;
        const char* want;
    } cases[] = {
        {"08.11.2015", "00:00:00 08.11.2015"},
        {"08.11.2015 ", "00:00:00 08.11.2015"},
        {"08.11.2015 14:05:09", "14:05:09 08.11.2015"},
        {"08.11.2015  14:05:09", "14:05:09 08.11.2015"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QernDate date(c.text);
        EXPECT_EQ(date.toString(), c.want);
        EXPECT_EQ(date.getMillisecond(), 0);
    }
    // A time without seconds, the two parts in swapped order, empty text and a leading blank are
    // refused; only a trailing blank is tolerated.
    for (const char* text : {"08.11.2015 14:05", "14:05:09 08.11.2015", "", " 08.11.2015"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(QernDate{text}, boost::bad_lexical_cast);
    }
}

// The fields are up to 4 characters for the year and 2 for each other one. Blanks before a field
// are skipped and a sign uses up width, so "-1234567" reads as -123, 45, 67. Reading stops at the
// first field that fails: "201511x8" keeps year and month, and the rest becomes 0. Characters
// after the seconds are ignored.
TEST(QernDateTest, ParseCompactReadsAsSscanfDoes) {
    const struct {
        const char* text;
        // True as soon as the year could be read, even if nothing else could.
        bool read;
        std::int32_t fields[6];
    } cases[] = {
        {"20151108143005", true, {2015, 11, 8, 14, 30, 5}},
        {"2015110814300599", true, {2015, 11, 8, 14, 30, 5}},
        {"2015", true, {2015, 0, 0, 0, 0, 0}},
        {"201511x8", true, {2015, 11, 0, 0, 0, 0}},
        {"2015 11 8", true, {2015, 11, 8, 0, 0, 0}},
        {"-1234567", true, {-123, 45, 67, 0, 0, 0}},
        {"123456789012345", true, {1234, 56, 78, 90, 12, 34}},
        {"", false, {9, 9, 9, 9, 9, 9}},
        {" \t\n", false, {9, 9, 9, 9, 9, 9}},
        {"abc", false, {9, 9, 9, 9, 9, 9}},
        {"x2015", false, {9, 9, 9, 9, 9, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting with 9 everywhere tells the two outcomes apart: a successful read puts 0 into
        // the fields it did not reach, a failed one leaves all of them at 9.
        QernDate date(SimpleDate(9, 9, 9), SimpleTime(9, 9, 9, 9));
        EXPECT_EQ(parseCompact(c.text, date), c.read);
        EXPECT_EQ(date.getYear(), c.fields[0]);
        EXPECT_EQ(date.getMonth(), c.fields[1]);
        EXPECT_EQ(date.getDay(), c.fields[2]);
        EXPECT_EQ(date.getHour(), c.fields[3]);
        EXPECT_EQ(date.getMinute(), c.fields[4]);
        EXPECT_EQ(date.getSecond(), c.fields[5]);
        // The milliseconds are reset by a successful read too, although the text never supplies
        // them.
        EXPECT_EQ(date.getMillisecond(), c.read ? 0 : 9);
    }
}

TEST(QernDateTest, DifferenceSplitsTheMagnitude) {
    const struct {
        QernDate a;
        QernDate b;
        // The initialisers list seconds before minutes. From 14:05:09.007 to 16:07:12.010 there
        // are 2 hours, 2 minutes, 3 seconds and 3 milliseconds, written here as 2, 3, 2, 3. The
        // sign lives in the flag alone, and equal values count as not positive.
        QernDateDifference want;
    } cases[] = {
        {at("09.11.2015 16:07:12", 10), at("08.11.2015 14:05:09", 7), {true, 1, 2, 3, 2, 3}},
        {at("08.11.2015 14:05:09", 7), at("09.11.2015 16:07:12", 10), {false, 1, 2, 3, 2, 3}},
        {at("08.11.2015 14:05:09", 7), at("08.11.2015 14:05:09", 7), {false, 0, 0, 0, 0, 0}},
        {at("01.01.2016 00:00:00"), at("31.12.2015 23:59:59", 999), {true, 0, 0, 0, 0, 1}},
        {at("01.03.2016 00:00:00"), at("01.03.2015 00:00:00"), {true, 366, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a.toString() + " - " + c.b.toString());
        const QernDateDifference d = c.a - c.b;
        EXPECT_EQ(d.positive, c.want.positive);
        EXPECT_EQ(d.days, c.want.days);
        EXPECT_EQ(d.hours, c.want.hours);
        EXPECT_EQ(d.seconds, c.want.seconds);
        EXPECT_EQ(d.minutes, c.want.minutes);
        EXPECT_EQ(d.milliseconds, c.want.milliseconds);
    }
}

TEST(QernDateTest, DifferenceBeyond32BitDaysOverflows) {
    const SimpleTime midnight(0, 0, 0, 0);
    const QernDate first(SimpleDate(1, 1, 1), midnight);
    SimpleDate farDay(1, 1, 1);
    // Day number 1 plus 2147483647 is day number 2147483648, so the distance to the first day is
    // the largest that a signed 32-bit day count holds.
    farDay.addDays(2147483647);
    const QernDate far(farDay, midnight);
    EXPECT_EQ((far - first).days, 2147483647);
    EXPECT_EQ((first - far).days, 2147483647);
    const QernDate farther = far.plusDays(1);
    try {
        (void)(farther - first);
        ADD_FAILURE() << "no exception";
    } catch (const boost::numeric::positive_overflow& e) {
        EXPECT_STREQ(e.what(), "bad numeric conversion: positive overflow");
    }
    // The first of these lies -2147483648 days away. That number would fit in 32 signed bits, but
    // its magnitude would not, so it is refused like the larger distance.
    for (const QernDate& later : {farther, farther.plusDays(5000000)}) {
        try {
            (void)(first - later);
            ADD_FAILURE() << "no exception";
        } catch (const boost::numeric::negative_overflow& e) {
            EXPECT_STREQ(e.what(), "bad numeric conversion: negative overflow");
        }
    }
}

TEST(QernDateTest, AddsTimeFirstAndCarriesIntoTheDate) {
    QernDate date = at("31.12.2015 23:00:00");
    // The date operand (1, 1, 1) is day number 1 and adds one day. 23:00 plus two hours carries a
    // second one, so 31.12.2015 becomes 02.01.2016.
    date.add(1, 1, 1, 2, 0, 0, 0);
    EXPECT_EQ(date.toString(), "01:00:00 02.01.2016");
    date.subtract(1, 1, 1, 2, 0, 0, 0);
    EXPECT_EQ(date.toString(), "23:00:00 31.12.2015");
    date.subtract(1, 1, 1, 0, 30, 0, 0);
    EXPECT_EQ(date.toString(), "22:30:00 30.12.2015");
    // 86400005 milliseconds are one day and 5 ms. With the day from the date operand the value
    // moves two days on, from 30.12.2015 to 01.01.2016.
    date.add(1, 1, 1, 0, 0, 0, 86400000 + 5);
    EXPECT_EQ(date.format("%T.%X %F"), "22:30:00.005 01.01.2016");

    // A date part without a day number is rejected before anything changes.
    EXPECT_THROW(date.add(0, 0, 0, 1, 0, 0, 0), std::out_of_range);
    EXPECT_THROW(date.subtract(2015, 13, 1, 1, 0, 0, 0), std::out_of_range);
    EXPECT_EQ(date.format("%T.%X %F"), "22:30:00.005 01.01.2016");

    const QernDate base = at("08.11.2015 14:05:09", 7);
    EXPECT_EQ(base.plusDays(30).format("%T.%X %F"), "14:05:09.007 08.12.2015");
    EXPECT_EQ(base.minusDays(366).format("%T.%X %F"), "14:05:09.007 07.11.2014");
    // 735910 is the day number of 08.11.2015, and 14:05:09.007 is 50400000 + 300000 + 9007 =
    // 50709007 ms.
    EXPECT_EQ(base.totalMillis(), 735910 * std::int64_t{86400000} + 50709007);
}

// The date part (1, 1, 0) counts no days, so these move the time alone, with the days
// carried or borrowed.
TEST(QernDateTest, MovesByLessThanADay) {
    const struct {
        const char* name;
        void (*operation)(QernDate&);
        const char* want;
    } cases[] = {
        {"add an hour", [](QernDate& d) { d.add(1, 1, 0, 1, 0, 0, 0); }, "15:05:09 08.11.2015"},
        {"add nothing", [](QernDate& d) { d.add(1, 1, 0, 0, 0, 0, 0); }, "14:05:09 08.11.2015"},
        {"add past midnight", [](QernDate& d) { d.add(1, 1, 0, 10, 0, 0, 0); },
         "00:05:09 09.11.2015"},
        {"subtract an hour", [](QernDate& d) { d.subtract(1, 1, 0, 1, 0, 0, 0); },
         "13:05:09 08.11.2015"},
        {"subtract past midnight", [](QernDate& d) { d.subtract(1, 1, 0, 15, 0, 0, 0); },
         "23:05:09 07.11.2015"},
        {"subtract a day less an hour", [](QernDate& d) { d.subtract(1, 1, 0, 23, 0, 0, 0); },
         "15:05:09 07.11.2015"},
        {"carry into a day before the first one",
         [](QernDate& d) { d.add(0, 12, 30, 23, 0, 0, 0); }, "13:05:09 08.11.2015"},
    };
    // In the last row (0, 12, 30) counts -1 day. 14:05:09 plus 23 hours carries one day, the two
    // cancel out, and 13:05:09 falls on the same date. The operand may lie before the first day
    // because only the sum has to be a valid date.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QernDate date = at("08.11.2015 14:05:09");
        c.operation(date);
        EXPECT_EQ(date.toString(), c.want);
    }

    QernDate first = at("01.01.0001 00:30:00", 5);
    // This lands exactly on the first supported millisecond, which is still allowed.
    first.subtract(1, 1, 0, 0, 30, 0, 5);
    EXPECT_EQ(first.format("%T.%X %F"), "00:00:00.000 01.01.0001");
    // What would end before the first day is refused, and the value stays as it was.
    first = at("01.01.0001 00:30:00", 5);
    try {
        // Going back an hour from 00:30 borrows a day, and that would lead to day number 0.
        first.subtract(1, 1, 0, 1, 0, 0, 0);
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Tagesnummer vor dem 01.01.0001: 0");
    }
    EXPECT_EQ(first.format("%T.%X %F"), "00:30:00.005 01.01.0001");
    QernDate last = at("31.12.2147483647 23:00:00");
    // One hour more would reach midnight of the day after the last supported one. The addition
    // below stops one millisecond short of it and is accepted.
    EXPECT_THROW(last.add(1, 1, 0, 1, 0, 0, 0), std::out_of_range);
    EXPECT_EQ(last.toString(), "23:00:00 31.12.2147483647");
    last.add(1, 1, 0, 0, 59, 59, 999);
    EXPECT_EQ(last.format("%T.%X %F"), "23:59:59.999 31.12.2147483647");
}

TEST(QernDateTest, ComparesTotalMilliseconds) {
    // Hour 25 counts as hour 0 of the same day; it is neither taken as 01:10 nor carried into the
    // next date.
    EXPECT_EQ(at("08.11.2015 25:10:00"), at("08.11.2015 00:10:00"));
    EXPECT_LT(at("08.11.2015 23:59:59", 999), at("09.11.2015 00:00:00"));
    EXPECT_GT(at("08.11.2015 14:05:09", 8), at("08.11.2015 14:05:09", 7));
    EXPECT_NE(at("08.11.2015 14:05:09", 8), at("08.11.2015 14:05:09", 7));
    // Surplus milliseconds, unlike the hour above, count in full: 86400000 of them on 07.11. equal
    // midnight of 08.11. Both bounds together show equality through the ordering operators.
    EXPECT_LE(at("07.11.2015 00:00:00", 86400000), at("08.11.2015 00:00:00"));
    EXPECT_GE(at("07.11.2015 00:00:00", 86400000), at("08.11.2015 00:00:00"));
}

// Date and time must come from one reading: with two, a midnight in between could pair the old
// date with the new time and put the value a day off.
TEST(QernDateTest, NowReadsTheClockOnce) {
    const std::time_t before = std::time(nullptr);
    const QernDate now;
    const std::time_t after = std::time(nullptr);
    const auto local = [](std::time_t t) {
        std::tm fields{};
        EXPECT_TRUE(qern::util::platform::localtime64(t, fields));
        // std::tm counts years from 1900 and months from 0.
        return QernDate(SimpleDate(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday),
                        SimpleTime(fields.tm_hour, fields.tm_min, fields.tm_sec, 0));
    };
    // std::time yields whole seconds, so the milliseconds have to go before comparing. Otherwise a
    // value taken within the same second as the later reading would seem to lie after it.
    QernDate seconds = now;
    seconds.setMillisecond(0);
    EXPECT_LE(local(before), seconds);
    EXPECT_LE(seconds, local(after));
    EXPECT_GE(now.getMillisecond(), 0);
    EXPECT_LE(now.getMillisecond(), 999);
}

}  // namespace
}  // namespace qern::util
