#pragma once

#include <cstdint>
#include <string>

namespace qern::util {

/// A time of day (hour, minute, second, millisecond). The fields are taken as given; in
/// comparisons and arithmetic an hour outside 0..23, a minute or a second outside 0..59
/// counts as 0, while the millisecond counts as it stands.
class SimpleTime {
public:
    static constexpr std::int64_t millisPerDay = 86400000;

    /// The current local time of day, with milliseconds.
    SimpleTime();
    SimpleTime(std::int32_t hour, std::int32_t minute, std::int32_t second,
               std::int32_t millisecond);
    SimpleTime(const SimpleTime&) = default;
    SimpleTime& operator=(const SimpleTime&) = default;
    virtual ~SimpleTime() = default;

    std::int32_t getHour() const { return hour_; }
    std::int32_t getMinute() const { return minute_; }
    std::int32_t getSecond() const { return second_; }
    std::int32_t getMillisecond() const { return millisecond_; }
    void setHour(std::int32_t hour) { hour_ = hour; }
    void setMinute(std::int32_t minute) { minute_ = minute; }
    void setSecond(std::int32_t second) { second_ = second; }
    void setMillisecond(std::int32_t millisecond) { millisecond_ = millisecond; }

    void setNow();

    /// The millisecond of the day.
    std::int64_t toMillis() const;
    /// The second of the day, without the millisecond.
    std::int32_t toSeconds() const;
    /// Sets the time `millis` after midnight; a count outside one day gives 00:00:00.000.
    void fromMillis(std::int64_t millis);
    /// Sets the time `seconds` after midnight with millisecond 0, as `fromMillis`.
    void fromSeconds(std::int32_t seconds);

    /// Adds the time (hour, minute, second, millisecond), counted as above, and returns the
    /// whole days that the sum ran past midnight; the time keeps the rest.
    std::int32_t add(std::int32_t hour, std::int32_t minute, std::int32_t second,
                     std::int32_t millisecond);
    /// Subtracts the time and returns the whole days carried, rounded down: taking a later
    /// time from an earlier one gives -1 and the time as much before midnight.
    std::int32_t subtract(std::int32_t hour, std::int32_t minute, std::int32_t second,
                          std::int32_t millisecond);

    SimpleTime& operator+=(const SimpleTime& other);
    SimpleTime& operator-=(const SimpleTime& other);

    /// Reads HH:MM:SS: the piece after the last ":" is the second, the one before it the
    /// minute, and the last two characters of the rest the hour; each a whole integer for
    /// `fromString` (`boost::bad_lexical_cast` otherwise, and the time stays as it was). The
    /// millisecond becomes 0; HH:MM fails.
    void parse(const std::string& text);

    /// `pattern` with the time placeholders replaced: %H hour, %I hour of the 12-hour clock,
    /// %M minute, %p "am"/"pm", %r the 12-hour "HH:MM:SS am", %R HH:MM, %S second,
    /// %T HH:MM:SS, %X millisecond.
    std::string format(const std::string& pattern) const;
    /// HH:MM:SS.
    std::string toString() const;

protected:
    /// The millisecond of the day of (hour, minute, second, millisecond), counted as above.
    static std::int64_t millisOf(std::int32_t hour, std::int32_t minute, std::int32_t second,
                                 std::int32_t millisecond);
    /// Sets the time `millis` mod one day after midnight and returns `millis` / one day,
    /// both rounded down.
    std::int32_t setWrapped(std::int64_t millis);

private:
    std::int32_t millisecond_;
    std::int32_t second_;
    std::int32_t minute_;
    std::int32_t hour_;
};

SimpleTime operator+(SimpleTime time, const SimpleTime& other);
SimpleTime operator-(SimpleTime time, const SimpleTime& other);

bool operator==(const SimpleTime& a, const SimpleTime& b);
bool operator!=(const SimpleTime& a, const SimpleTime& b);
bool operator<(const SimpleTime& a, const SimpleTime& b);
bool operator<=(const SimpleTime& a, const SimpleTime& b);
bool operator>(const SimpleTime& a, const SimpleTime& b);
bool operator>=(const SimpleTime& a, const SimpleTime& b);

}  // namespace qern::util
