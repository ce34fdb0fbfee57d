#pragma once

#include "util/SimpleDate.h"
#include "util/SimpleTime.h"

#include <cstdint>
#include <string>

namespace qern::util {

/// The span between two `QernDate` values: its direction and its magnitude in parts.
struct QernDateDifference {
    /// Whether the first operand is the later one; equal values are not positive.
    bool positive;
    std::int32_t days;
    std::int32_t hours;
    std::int32_t seconds;
    std::int32_t minutes;
    std::int32_t milliseconds;
};

/// A date and a time of day together, counted as one millisecond number.
class QernDate : public SimpleDate, public SimpleTime {
public:
    /// Now: today's local date and the current local time.
    QernDate();
    QernDate(const SimpleDate& date, const SimpleTime& time);
    /// The date DD.MM.YYYY before the first blank and the time HH:MM:SS after it, or
    /// 00:00:00 when nothing follows the date; `boost::bad_lexical_cast` for a bad piece.
    explicit QernDate(const std::string& text);
    QernDate(const QernDate&) = default;
    QernDate& operator=(const QernDate&) = default;
    ~QernDate() override = default;

    /// Date and time from one reading of the clock, so that they agree at midnight.
    void setNow();

    /// The date's milliseconds plus the millisecond of the day.
    std::int64_t totalMillis() const;

    /// Adds the time part, then the date part (year, month, day + the days carried) as
    /// `SimpleDate::add` does: `add(1, 1, 0, 1, 0, 0, 0)` adds one hour. Nothing changes
    /// when the date part is rejected.
    void add(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
             std::int32_t minute, std::int32_t second, std::int32_t millisecond);
    /// Subtracts the time part, then the date part with the days borrowed.
    void subtract(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour,
                  std::int32_t minute, std::int32_t second, std::int32_t millisecond);

    QernDate plusDays(std::int32_t days) const;
    QernDate minusDays(std::int32_t days) const;

    /// HH:MM:SS DD.MM.YYYY.
    std::string toString() const;
    /// `pattern` with %c replaced by `toString`, then the time and the date placeholders.
    std::string format(const std::string& pattern) const;
};

/// a - b. When the days do not fit 32 bits, `boost::numeric::positive_overflow` (a the
/// later) or `boost::numeric::negative_overflow` (a the earlier).
QernDateDifference operator-(const QernDate& a, const QernDate& b);

bool operator==(const QernDate& a, const QernDate& b);
bool operator!=(const QernDate& a, const QernDate& b);
bool operator<(const QernDate& a, const QernDate& b);
bool operator<=(const QernDate& a, const QernDate& b);
bool operator>(const QernDate& a, const QernDate& b);
bool operator>=(const QernDate& a, const QernDate& b);

/// Reads YYYYMMDDhhmmss as `sscanf` with "%4d%2d%2d%2d%2d%2d" does into `date`, with the
/// fields it could not read set to 0 and the millisecond to 0. Returns false, and leaves
/// `date` as it was, when not even the year could be read.
bool parseCompact(const std::string& text, QernDate& date);

}  // namespace qern::util
