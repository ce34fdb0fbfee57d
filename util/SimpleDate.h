#pragma once

#include <cstdint>
#include <string>

namespace qern::util {

/// A calendar date (year, month, day) of the proleptic Gregorian calendar. The fields are
/// taken as given and the day counts on literally (31.02.2015 is 03.03.2015), but a date has
/// a day number only with a month 1..12 and from 0001-01-01 on; every operation that needs
/// one throws `std::out_of_range` for any other date. An operand of `add` and `subtract` is
/// only counted, so it may come before that day; what must be a date is the result.
class SimpleDate {
public:
    static constexpr std::int64_t millisPerDay = 86400000;

    /// Today's local calendar date.
    SimpleDate();
    SimpleDate(std::int32_t year, std::int32_t month, std::int32_t day);
    SimpleDate(const SimpleDate&) = default;
    SimpleDate& operator=(const SimpleDate&) = default;
    virtual ~SimpleDate() = default;

    std::int32_t getYear() const { return year_; }
    std::int32_t getMonth() const { return month_; }
    std::int32_t getDay() const { return day_; }
    void setYear(std::int32_t year) { year_ = year; }
    void setMonth(std::int32_t month) { month_ = month; }
    void setDay(std::int32_t day) { day_ = day; }

    void setToday();

    /// Days counted from 0001-01-01 as day 1 (2015-11-08 is day 735910).
    std::int64_t dayNumber() const;
    /// `dayNumber` * 86 400 000; `std::out_of_range` past day 53375995583 (about the year
    /// 146 million), so that sums and differences of such counts cannot overflow.
    std::int64_t toMillis() const;
    /// The day within the year, 1 for the first of January; `std::out_of_range` for a month
    /// outside 1..12.
    std::int64_t dayOfYear() const;
    /// Sets the date of day number `millis` / 86 400 000; `std::out_of_range` outside the
    /// days that `toMillis` supports.
    void fromMillis(std::int64_t millis);

    void addDays(std::int32_t days);
    void subtractDays(std::int32_t days);
    /// Moves the date by the day number of the date (year, month, day), as odd as that is:
    /// (1, 1, 5) adds five days, (1, 1, 0) none and (0, 12, 31) none either. Only a month
    /// outside 1..12 and a result before 0001-01-01 or after the year 2147483647 throw
    /// `std::out_of_range`, and the date is then unchanged.
    void add(std::int32_t year, std::int32_t month, std::int32_t day);
    void subtract(std::int32_t year, std::int32_t month, std::int32_t day);

    SimpleDate& operator+=(std::int32_t days);
    SimpleDate& operator-=(std::int32_t days);
    SimpleDate& operator+=(const SimpleDate& other);
    SimpleDate& operator-=(const SimpleDate& other);

    /// Reads DD.MM.YYYY: the pieces before the first and the second "." and the rest, each a
    /// whole integer for `fromString` (`boost::bad_lexical_cast` otherwise, and the date stays
    /// as it was). The values are not range-checked.
    void parse(const std::string& text);

    /// `pattern` with the date placeholders replaced: %C century, %d day, %D DD.MM.YY, %e day
    /// without leading zero, %F DD.MM.YYYY, %m month, %y two-digit year, %Y year.
    std::string format(const std::string& pattern) const;
    /// DD.MM.YYYY.
    std::string toString() const;

protected:
    /// The days that the operand (year, month, day) counts, by the day-number formula but
    /// also below 1, for operands whose day is a sum; `std::out_of_range` for a month
    /// outside 1..12.
    static std::int64_t operandDays(std::int32_t year, std::int32_t month, std::int64_t day);
    void setDayNumber(std::int64_t dayNumber);

private:
    std::int32_t year_;
    std::int32_t month_;
    std::int32_t day_;
};

SimpleDate operator+(SimpleDate date, std::int32_t days);
SimpleDate operator-(SimpleDate date, std::int32_t days);
SimpleDate operator+(SimpleDate date, const SimpleDate& other);
SimpleDate operator-(SimpleDate date, const SimpleDate& other);

bool operator==(const SimpleDate& a, const SimpleDate& b);
bool operator!=(const SimpleDate& a, const SimpleDate& b);
bool operator<(const SimpleDate& a, const SimpleDate& b);
bool operator<=(const SimpleDate& a, const SimpleDate& b);
bool operator>(const SimpleDate& a, const SimpleDate& b);
bool operator>=(const SimpleDate& a, const SimpleDate& b);

}  // namespace qern::util
