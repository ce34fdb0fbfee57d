/*
 * Keeps a time of day as four fields and calculates with it as milliseconds since midnight.
 * millisOf turns fields into a count, setWrapped folds a count back into one day and reports the
 * days carried, and fromMillis splits it into fields again. Setters, the field constructor and
 * parse do not check ranges; out-of-range hours, minutes and seconds become 0 only when counted,
 * while format and toString print the fields as they stand.
 */
#include "util/SimpleTime.h"

#include "util/Lexical.h"
#include "util/PaddedNumber.h"
#include "util/Platform.h"
#include "util/Text.h"

#include <ctime>

namespace qern::util {
namespace {

std::int32_t inRange(std::int32_t value, std::int32_t last) {
    return value >= 0 && value <= last ? value : 0;
}

// Hours 0 and 12 both show as 12, and 13 becomes 1. An hour outside 0..23 passes through
// unchanged.
std::int32_t twelveHour(std::int32_t hour) {
    if (hour == 0) return 12;
    return hour >= 13 && hour <= 23 ? hour - 12 : hour;
}

const char* marker(std::int32_t hour) {
    return hour >= 12 ? "pm" : "am";
}

}  // namespace

// The zeros remain in hour, minute and second if setNow gets no local time.
SimpleTime::SimpleTime() : millisecond_(0), second_(0), minute_(0), hour_(0) {
    setNow();
}

SimpleTime::SimpleTime(std::int32_t hour, std::int32_t minute, std::int32_t second,
                       std::int32_t millisecond)
    : millisecond_(millisecond), second_(second), minute_(minute), hour_(hour) {}

void SimpleTime::setNow() {
    std::tm now{};
    if (platform::localtime64(platform::time64(), now)) {
        hour_ = now.tm_hour;
        minute_ = now.tm_min;
        second_ = now.tm_sec;
    }
    // Fetched separately because std::tm has no field below the second.
    millisecond_ = platform::ftime64Millisecond();
}

std::int64_t SimpleTime::toMillis() const {
    return millisOf(hour_, minute_, second_, millisecond_);
}

// Leaves the millisecond field out entirely, so even a value of 1000 or more there does not raise
// the result. The largest result is 86399.
std::int32_t SimpleTime::toSeconds() const {
    return inRange(second_, 59) + 60 * inRange(minute_, 59) + 3600 * inRange(hour_, 23);
}

void SimpleTime::fromMillis(std::int64_t millis) {
    if (millis < 0 || millis >= millisPerDay) millis = 0;
    // Each remainder strips the larger units before the division. 45296789 gives hour 12, then
    // 2096789 / 60000 = 34, 56789 / 1000 = 56 and 789, so 12:34:56.789.
    hour_ = static_cast<std::int32_t>(millis / 3600000);
    minute_ = static_cast<std::int32_t>(millis % 3600000 / 60000);
    second_ = static_cast<std::int32_t>(millis % 60000 / 1000);
    millisecond_ = static_cast<std::int32_t>(millis % 1000);
}

void SimpleTime::fromSeconds(std::int32_t seconds) {
    // Widened first, because 32-bit seconds times 1000 would overflow from 2147484 on. A count of
    // 86400 or more ends up as midnight.
    fromMillis(std::int64_t{seconds} * 1000);
}

std::int32_t SimpleTime::add(std::int32_t hour, std::int32_t minute, std::int32_t second,
                             std::int32_t millisecond) {
    return setWrapped(toMillis() + millisOf(hour, minute, second, millisecond));
}

std::int32_t SimpleTime::subtract(std::int32_t hour, std::int32_t minute, std::int32_t second,
                                  std::int32_t millisecond) {
    return setWrapped(toMillis() - millisOf(hour, minute, second, millisecond));
}

// Drops the day count that add returns; callers who need the carry must call add themselves.
SimpleTime& SimpleTime::operator+=(const SimpleTime& other) {
    add(other.hour_, other.minute_, other.second_, other.millisecond_);
    return *this;
}

SimpleTime& SimpleTime::operator-=(const SimpleTime& other) {
    subtract(other.hour_, other.minute_, other.second_, other.millisecond_);
    return *this;
}

void SimpleTime::parse(const std::string& text) {
    std::string rest = text;
    const std::int32_t second = fromString(takeLastPart(rest, ":"));
    const std::int32_t minute = fromString(takeLastPart(rest, ":"));
    // Taking only two characters lets other text precede the hour: "08.11.2015 12:34:56" reads as
    // 12:34:56. The fields are assigned after the last conversion, so a failure changes nothing.
    const std::int32_t hour = fromString(right(rest, 2));
    hour_ = hour;
    minute_ = minute;
    second_ = second;
    millisecond_ = 0;
}

std::string SimpleTime::format(const std::string& pattern) const {
    const std::string hour = paddedNumber(hour_, 2);
    const std::string minute = paddedNumber(minute_, 2);
    const std::string second = paddedNumber(second_, 2);
    const std::string hour12 = paddedNumber(twelveHour(hour_), 2);
    std::string text = replaceAll(pattern, "%H", hour);
    text = replaceAll(text, "%I", hour12);
    text = replaceAll(text, "%M", minute);
    text = replaceAll(text, "%p", marker(hour_));
    // Composed from the finished pieces, so it matches what %I, %M, %S and %p give one by one.
    text = replaceAll(text, "%r", hour12 + ":" + minute + ":" + second + " " + marker(hour_));
    text = replaceAll(text, "%R", hour + ":" + minute);
    text = replaceAll(text, "%S", second);
    text = replaceAll(text, "%T", toString());
    return replaceAll(text, "%X", paddedNumber(millisecond_, 3));
}

std::string SimpleTime::toString() const {
    return paddedNumber(hour_, 2) + ":" + paddedNumber(minute_, 2) + ":" + paddedNumber(second_, 2);
}

std::int64_t SimpleTime::millisOf(std::int32_t hour, std::int32_t minute, std::int32_t second,
                                  std::int32_t millisecond) {
    // The millisecond is added without a range check, so the result can be negative or exceed a
    // day. setWrapped copes with both.
    return millisecond + std::int64_t{1000} * (inRange(second, 59) + 60 * inRange(minute, 59) +
                                               3600 * inRange(hour, 23));
}

std::int32_t SimpleTime::setWrapped(std::int64_t millis) {
    std::int64_t days = millis / millisPerDay;
    std::int64_t rest = millis % millisPerDay;
    // Division truncates toward zero, so a negative remainder needs one day borrowed. 00:30 minus
    // 01:00 is -1800000: days 0 and rest -1800000 become -1 and 84600000, which is 23:30. The rest
    // is then always within the day, so fromMillis does not reset it to midnight.
    if (rest < 0) {
        rest += millisPerDay;
        --days;
    }
    fromMillis(rest);
    return static_cast<std::int32_t>(days);
}

// Works on a copy and wraps at midnight without telling the caller: 23:00 plus 02:00 is 01:00.
SimpleTime operator+(SimpleTime time, const SimpleTime& other) {
    return time += other;
}

SimpleTime operator-(SimpleTime time, const SimpleTime& other) {
    return time -= other;
}

// Equality is that of the counts, so hour 24 equals hour 0, and second 0 with millisecond 1000
// equals second 1.
bool operator==(const SimpleTime& a, const SimpleTime& b) {
    return a.toMillis() == b.toMillis();
}

bool operator!=(const SimpleTime& a, const SimpleTime& b) {
    return !(a == b);
}

// Ordering uses the same counts as equality, which keeps the operators derived from the two
// consistent with each other.
bool operator<(const SimpleTime& a, const SimpleTime& b) {
    return a.toMillis() < b.toMillis();
}

bool operator<=(const SimpleTime& a, const SimpleTime& b) {
    return !(b < a);
}

bool operator>(const SimpleTime& a, const SimpleTime& b) {
    return b < a;
}

bool operator>=(const SimpleTime& a, const SimpleTime& b) {
    return !(a < b);
}

}  // namespace qern::util
