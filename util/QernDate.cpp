/*
 * Joins a calendar date and a time of day into one point in time. Comparisons and differences
 * reduce both halves to a single millisecond count. Adding and subtracting treat the time first
 * and hand the whole days that spill over to the date. The clock and text constructors start from
 * a placeholder date and midnight and then overwrite them.
 */
#include "util/QernDate.h"

#include "util/Platform.h"
#include "util/Text.h"

#include <boost/numeric/conversion/cast.hpp>

#include <cstdio>
#include <ctime>
#include <limits>

namespace qern::util {

QernDate::QernDate() : SimpleDate(1, 1, 1), SimpleTime(0, 0, 0, 0) {
    setNow();
}

QernDate::QernDate(const SimpleDate& date, const SimpleTime& time)
    : SimpleDate(date), SimpleTime(time) {}

QernDate::QernDate(const std::string& text) : SimpleDate(1, 1, 1), SimpleTime(0, 0, 0, 0) {
    std::string rest = text;
    const std::string datePart = takeFirstPart(rest, " ");
    SimpleDate::parse(datePart);
    SimpleTime::parse(rest.empty() ? "00:00:00" : rest);
}

void QernDate::setNow() {
    std::tm now{};
    // The C library counts years from 1900 and months from 0, so November 2015 arrives as 115 and
    // 10. If the conversion fails, date and time keep their values and only the millisecond below
    // is set.
    if (platform::localtime64(platform::time64(), now)) {
        *static_cast<SimpleDate*>(this) =
            SimpleDate(now.tm_year + 1900, now.tm_mon + 1, now.tm_mday);
        *static_cast<SimpleTime*>(this) = SimpleTime(now.tm_hour, now.tm_min, now.tm_sec, 0);
    }
    setMillisecond(platform::ftime64Millisecond());
}

std::int64_t QernDate::totalMillis() const {
    return SimpleDate::toMillis() + SimpleTime::toMillis();
}

void QernDate::add(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                   std::int32_t minute, std::int32_t second, std::int32_t millisecond) {
    // The time is changed in a copy and stored last, so an exception from the date step leaves the
    // old time in place.
    SimpleTime time = *this;
    const std::int32_t carry = time.add(hour, minute, second, millisecond);
    // The day is widened to 64 bits first, so adding the carry cannot overflow.
    setDayNumber(dayNumber() + operandDays(year, month, std::int64_t{day} + carry));
    *static_cast<SimpleTime*>(this) = time;
}

void QernDate::subtract(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                        std::int32_t minute, std::int32_t second, std::int32_t millisecond) {
    SimpleTime time = *this;
    const std::int32_t borrow = time.subtract(hour, minute, second, millisecond);
    // The borrow is subtracted from an operand that is itself subtracted, so it reaches the day
    // number with its own sign: -1 moves the date one day back.
    setDayNumber(dayNumber() - operandDays(year, month, std::int64_t{day} - borrow));
    *static_cast<SimpleTime*>(this) = time;
}

QernDate QernDate::plusDays(std::int32_t days) const {
    QernDate moved = *this;
    moved.addDays(days);
    return moved;
}

QernDate QernDate::minusDays(std::int32_t days) const {
    QernDate moved = *this;
    moved.subtractDays(days);
    return moved;
}

std::string QernDate::toString() const {
    return SimpleTime::toString() + " " + SimpleDate::toString();
}

std::string QernDate::format(const std::string& pattern) const {
    return SimpleDate::format(SimpleTime::format(replaceAll(pattern, "%c", toString())));
}

QernDateDifference operator-(const QernDate& a, const QernDate& b) {
    constexpr std::int64_t day = SimpleDate::millisPerDay;
    const std::int64_t diff = a.totalMillis() - b.totalMillis();
    // Division truncates towards zero, so days and remainder both take the sign of `diff` and are
    // turned positive separately. An `a` that is 90000000 ms earlier gives -1 day and -3600000 ms,
    // reported as 1 day and 1 hour with `positive` false.
    const std::int64_t days = diff / day;
    // The magnitude is what must fit, and -2^31 days has none that does.
    if (days < -std::numeric_limits<std::int32_t>::max()) {
        throw boost::numeric::negative_overflow();
    }
    QernDateDifference difference{};
    difference.positive = diff > 0;
    // After the check above, only a positive day count can still be too large for this cast, which
    // then throws `positive_overflow`.
    difference.days = boost::numeric_cast<std::int32_t>(days < 0 ? -days : days);
    // Each part is what the next larger unit leaves over: 3723004 ms gives 1 hour, 2 minutes, 3
    // seconds and 4 milliseconds.
    const std::int64_t rest = diff < 0 ? -(diff % day) : diff % day;
    difference.hours = static_cast<std::int32_t>(rest / 3600000);
    difference.minutes = static_cast<std::int32_t>(rest % 3600000 / 60000);
    difference.seconds = static_cast<std::int32_t>(rest % 60000 / 1000);
    difference.milliseconds = static_cast<std::int32_t>(rest % 1000);
    return difference;
}

bool operator==(const QernDate& a, const QernDate& b) {
    return a.totalMillis() == b.totalMillis();
}

bool operator!=(const QernDate& a, const QernDate& b) {
    return !(a == b);
}

bool operator<(const QernDate& a, const QernDate& b) {
    // The other three order operators are derived from this one, so they cannot disagree with it.
    return a.totalMillis() < b.totalMillis();
}

bool operator<=(const QernDate& a, const QernDate& b) {
    return !(b < a);
}

bool operator>(const QernDate& a, const QernDate& b) {
    return b < a;
}

bool operator>=(const QernDate& a, const QernDate& b) {
    return !(a < b);
}

bool parseCompact(const std::string& text, QernDate& date) {
    int fields[6] = {0, 0, 0, 0, 0, 0};
    // The widths cut one run of digits into fields, and reading stops at the first that fails:
    // "20151108" fills year, month and day and leaves the time at 0. The result is EOF for an
    // empty text and 0 for one that does not start with a number.
    const int read = std::sscanf(text.c_str(), "%4d%2d%2d%2d%2d%2d", &fields[0], &fields[1],
                                 &fields[2], &fields[3], &fields[4], &fields[5]);
    // No year means the text held no date at all; that is no success.
    if (read == EOF || read == 0) return false;
    date.setYear(fields[0]);
    date.setMonth(fields[1]);
    date.setDay(fields[2]);
    date.setHour(fields[3]);
    date.setMinute(fields[4]);
    date.setSecond(fields[5]);
    date.setMillisecond(0);
    return true;
}

}  // namespace qern::util
