/*
 * Turns calendar dates into day numbers and back, and does arithmetic, comparison and millisecond
 * conversion on those numbers. operandDays counts a year, month and day whether or not they form a
 * supported date, and dayNumber adds the rule that the count must be at least 1. setDayNumber is
 * the way back: the arithmetic and fromMillis end there, so the date they leave is normalised even
 * if the fields before it were 31.02. The field constructor and parse store what they get, so a
 * month outside 1..12 is noticed only once something has to count with it.
 */
#include "util/SimpleDate.h"

#include "util/Lexical.h"
#include "util/PaddedNumber.h"
#include "util/Platform.h"
#include "util/Text.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <stdexcept>

namespace qern::util {
namespace {

constexpr std::int32_t monthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The last day whose millisecond count leaves room for any time of day and for the
// difference of two such counts.
constexpr std::int64_t lastMillisDay =
    std::numeric_limits<std::int64_t>::max() / 2 / SimpleDate::millisPerDay;

// Year 0 would pass the test for 400, so the first condition makes it a common year. That is why
// the operand (0, 12, 31) counts 31 + 334 - 365 = 0 days.
bool isLeapYear(std::int64_t year) {
    return year > 0 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// The month must be 1..12, because it indexes the table unchecked. Callers run requireMonth first
// or, in setDayNumber, stop by December.
std::int64_t monthLength(std::int32_t month, std::int64_t year) {
    return month == 2 && isLeapYear(year) ? 29 : monthLengths[month - 1];
}

std::string describe(std::int32_t year, std::int32_t month, std::int64_t day) {
    return "Jahr " + toString(year) + ", Monat " + toString(month) + ", Tag " + toString(day);
}

void requireMonth(std::int32_t year, std::int32_t month, std::int64_t day) {
    if (month < 1 || month > 12) {
        throw std::out_of_range("Monat ausserhalb von 1 bis 12 (" + describe(year, month, day) +
                                ")");
    }
}

std::int64_t daysBeforeMonth(std::int32_t month, std::int64_t year) {
    std::int64_t days = 0;
    for (std::int32_t m = 1; m < month; ++m) {
        days += monthLength(m, year);
    }
    return days;
}

}  // namespace

// The fields start as 01.01.0001 because setToday leaves them alone when the local time cannot be
// obtained.
SimpleDate::SimpleDate() : year_(1), month_(1), day_(1) {
    setToday();
}

SimpleDate::SimpleDate(std::int32_t year, std::int32_t month, std::int32_t day)
    : year_(year), month_(month), day_(day) {}

void SimpleDate::setToday() {
    std::tm now{};
    if (!platform::localtime64(platform::time64(), now)) return;
    year_ = now.tm_year + 1900;
    month_ = now.tm_mon + 1;
    day_ = now.tm_mday;
}

std::int64_t SimpleDate::dayNumber() const {
    const std::int64_t number = operandDays(year_, month_, day_);
    if (number < 1) {
        throw std::out_of_range("Datum vor dem 01.01.0001 (" + describe(year_, month_, day_) + ")");
    }
    return number;
}

std::int64_t SimpleDate::toMillis() const {
    const std::int64_t day = dayNumber();
    // Checked before the multiplication, which could otherwise overflow for late years.
    if (day > lastMillisDay) {
        throw std::out_of_range("Datum zu spaet fuer eine Millisekundenzahl (" +
                                describe(year_, month_, day_) + ")");
    }
    return day * millisPerDay;
}

// Works without dayNumber, so the year may lie before 1 and the day may exceed its month:
// 31.02.2015 gives 31 + 31 = 62.
std::int64_t SimpleDate::dayOfYear() const {
    requireMonth(year_, month_, day_);
    return day_ + daysBeforeMonth(month_, year_);
}

void SimpleDate::fromMillis(std::int64_t millis) {
    // The division drops the time of day. Counts below 86400000, negative ones included, give a
    // day below 1 and are rejected.
    const std::int64_t day = millis / millisPerDay;
    if (day < 1 || day > lastMillisDay) {
        throw std::out_of_range("Millisekundenzahl ausserhalb der unterstuetzten Tage: " +
                                util::toString(millis));
    }
    setDayNumber(day);
}

void SimpleDate::addDays(std::int32_t days) {
    setDayNumber(dayNumber() + days);
}

void SimpleDate::subtractDays(std::int32_t days) {
    setDayNumber(dayNumber() - days);
}

void SimpleDate::add(std::int32_t year, std::int32_t month, std::int32_t day) {
    // Both counts are made before setDayNumber runs, so a bad month in either date throws while
    // the fields are still untouched.
    setDayNumber(dayNumber() + operandDays(year, month, day));
}

void SimpleDate::subtract(std::int32_t year, std::int32_t month, std::int32_t day) {
    setDayNumber(dayNumber() - operandDays(year, month, day));
}

SimpleDate& SimpleDate::operator+=(std::int32_t days) {
    addDays(days);
    return *this;
}

SimpleDate& SimpleDate::operator-=(std::int32_t days) {
    subtractDays(days);
    return *this;
}

// Passes the fields on instead of calling other.dayNumber(), which would throw for operands such
// as (1, 1, 0) that add nothing.
SimpleDate& SimpleDate::operator+=(const SimpleDate& other) {
    add(other.year_, other.month_, other.day_);
    return *this;
}

// The difference is stored as a date too: 08.11.2015 minus 01.11.2015 leaves day 7, 07.01.0001.
// Equal dates give 0 and throw.
SimpleDate& SimpleDate::operator-=(const SimpleDate& other) {
    subtract(other.year_, other.month_, other.day_);
    return *this;
}

void SimpleDate::parse(const std::string& text) {
    std::string rest = text;
    const std::int32_t day = fromString(takeFirstPart(rest, "."));
    const std::int32_t month = fromString(takeFirstPart(rest, "."));
    const std::int32_t year = fromString(rest);
    // Assigned only after all three conversions have succeeded, so a failed one cannot leave a
    // half-read date.
    year_ = year;
    month_ = month;
    day_ = day;
}

std::string SimpleDate::format(const std::string& pattern) const {
    const std::string day = paddedNumber(day_, 2);
    const std::string month = paddedNumber(month_, 2);
    const std::string shortYear = paddedNumber(year_ % 100, 2);
    // Each replacement works on the result of the one before. The inserted values consist of
    // numbers and dots, so they bring in no new placeholders. For 2015, %C gives 20 and %y gives
    // 15.
    std::string text = replaceAll(pattern, "%C", paddedNumber(year_ / 100, 2));
    text = replaceAll(text, "%d", day);
    text = replaceAll(text, "%D", day + "." + month + "." + shortYear);
    text = replaceAll(text, "%e", paddedNumber(day_, 0));
    text = replaceAll(text, "%F", toString());
    text = replaceAll(text, "%m", month);
    text = replaceAll(text, "%y", shortYear);
    return replaceAll(text, "%Y", paddedNumber(year_, 4));
}

std::string SimpleDate::toString() const {
    return paddedNumber(day_, 2) + "." + paddedNumber(month_, 2) + "." + paddedNumber(year_, 4);
}

std::int64_t SimpleDate::operandDays(std::int32_t year, std::int32_t month, std::int64_t day) {
    requireMonth(year, month, day);
    // Widened before the subtraction, since the smallest 32-bit year minus 1 would overflow.
    const std::int64_t before = std::int64_t{year} - 1;
    // Days of the complete years before this one, plus their leap days. For 08.11.2015: 8 + 304 +
    // 735110 + 503 - 20 + 5 = 735910.
    return day + daysBeforeMonth(month, year) + 365 * before + before / 4 - before / 100 +
           before / 400;
}

void SimpleDate::setDayNumber(std::int64_t dayNumber) {
    if (dayNumber < 1) {
        throw std::out_of_range("Tagesnummer vor dem 01.01.0001: " + util::toString(dayNumber));
    }
    // Whole cycles of 400, 100, 4 and 1 years; the last year of each longer cycle is the one
    // with the extra day, hence the caps at 3.
    std::int64_t days = dayNumber - 1;
    const std::int64_t cycles400 = days / 146097;
    days %= 146097;
    // Day 146097 shows both caps: 146096 / 36524 is 4, capped to 3, which leaves 36524 days. These
    // hold 24 four-year cycles and 1460 days, and 1460 / 365 is again 4, capped to 3. The year is
    // 300 + 96 + 3 + 1 = 400 with 365 days left, 31.12.0400.
    const std::int64_t cycles100 = std::min<std::int64_t>(days / 36524, 3);
    days -= cycles100 * 36524;
    const std::int64_t cycles4 = days / 1461;
    days %= 1461;
    const std::int64_t years = std::min<std::int64_t>(days / 365, 3);
    days -= years * 365;
    const std::int64_t year = 400 * cycles400 + 100 * cycles100 + 4 * cycles4 + years + 1;
    // Tested in 64 bits before the narrowing below, and before any field is written, so a throw
    // keeps the old date.
    if (year > std::numeric_limits<std::int32_t>::max()) {
        throw std::out_of_range("Tagesnummer nach dem Jahr 2147483647: " +
                                util::toString(dayNumber));
    }
    std::int32_t month = 1;
    // At most 365 days remain, and that many only in a leap year, so the loop ends by December.
    while (days >= monthLength(month, year)) {
        days -= monthLength(month, year);
        ++month;
    }
    year_ = static_cast<std::int32_t>(year);
    month_ = month;
    day_ = static_cast<std::int32_t>(days + 1);
}

SimpleDate operator+(SimpleDate date, std::int32_t days) {
    return date += days;
}

SimpleDate operator-(SimpleDate date, std::int32_t days) {
    return date -= days;
}

SimpleDate operator+(SimpleDate date, const SimpleDate& other) {
    return date += other;
}

SimpleDate operator-(SimpleDate date, const SimpleDate& other) {
    return date -= other;
}

// Compares counts, not fields, so 31.02.2015 equals 03.03.2015. The other comparisons build on
// this one or on operator<, so they also throw for a date without a day number.
bool operator==(const SimpleDate& a, const SimpleDate& b) {
    return a.dayNumber() == b.dayNumber();
}

bool operator!=(const SimpleDate& a, const SimpleDate& b) {
    return !(a == b);
}

bool operator<(const SimpleDate& a, const SimpleDate& b) {
    return a.dayNumber() < b.dayNumber();
}

bool operator<=(const SimpleDate& a, const SimpleDate& b) {
    return !(b < a);
}

bool operator>(const SimpleDate& a, const SimpleDate& b) {
    return b < a;
}

bool operator>=(const SimpleDate& a, const SimpleDate& b) {
    return !(a < b);
}

}  // namespace qern::util
