// Date and time texts, patterns and arithmetic. Day numbers are checked against the
// civil-calendar count of a different construction (days from 1970 by eras of 400
// years), and a date, a time and a date with time read back from their text forms.

#include "FuzzSupport.h"

#include "util/QernDate.h"

#include <boost/lexical_cast.hpp>
#include <boost/numeric/conversion/converter_policies.hpp>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

using qern::util::QernDate;
using qern::util::SimpleDate;
using qern::util::SimpleTime;

// Days from 1970-01-01 to (y, m, 1), proleptic Gregorian.
std::int64_t daysFromCivil(std::int64_t y, std::int64_t m) {
    if (m <= 2) --y;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The day number of a date whose day may run past its month, as the rules count it.
std::int64_t expectedDayNumber(const SimpleDate& d) {
    return daysFromCivil(d.getYear(), d.getMonth()) + 719163 + d.getDay() - 1;
}

template <typename Call>
bool readable(Call call) {
    try {
        call();
        return true;
    } catch (const boost::bad_lexical_cast&) {
        return false;
    }
}

void checkDate(const SimpleDate& date) {
    if (date.getMonth() < 1 || date.getMonth() > 12 || date.getYear() < 1) return;
    const std::int64_t expected = expectedDayNumber(date);
    if (expected < 1 || expected > 53375995583LL) return;
    QERN_FUZZ_CHECK(date.dayNumber() == expected);
    SimpleDate normal(1, 1, 1);
    normal.fromMillis(date.toMillis());
    QERN_FUZZ_CHECK(normal.dayNumber() == expected);
    QERN_FUZZ_CHECK(normal == date);
    QERN_FUZZ_CHECK(normal.getMonth() >= 1 && normal.getMonth() <= 12 && normal.getDay() >= 1);
    QERN_FUZZ_CHECK(expectedDayNumber(SimpleDate(normal.getYear(), normal.getMonth(), 1)) + 31 >
                    expected);
    // The text form of a date within its month reads back as that date.
    if (normal.getYear() <= 9999) {
        SimpleDate back(1, 1, 1);
        QERN_FUZZ_CHECK(readable([&] { back.parse(normal.toString()); }));
        QERN_FUZZ_CHECK(back.getYear() == normal.getYear() &&
                        back.getMonth() == normal.getMonth() && back.getDay() == normal.getDay());
        QERN_FUZZ_CHECK(normal.format("%d.%m.%Y") == normal.toString());
    }
}

void checkTime(const SimpleTime& time) {
    SimpleTime normal(0, 0, 0, 0);
    normal.fromMillis(time.toMillis());
    QERN_FUZZ_CHECK(normal == time || time.toMillis() < 0 || time.toMillis() >= 86400000);
    if (normal == time) {
        SimpleTime back(1, 2, 3, 4);
        QERN_FUZZ_CHECK(readable([&] { back.parse(normal.toString()); }));
        // The text has no milliseconds.
        QERN_FUZZ_CHECK(back.getHour() == normal.getHour() &&
                        back.getMinute() == normal.getMinute() &&
                        back.getSecond() == normal.getSecond() && back.getMillisecond() == 0);
        QERN_FUZZ_CHECK(normal.format("%T") == normal.toString());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1024) return 0;
    qern::fuzz::FuzzInput input(data, size);
    const std::string dateText = input.textUntil('\n');
    const std::string timeText = input.textUntil('\n');
    const std::string pattern = input.textUntil('\n');
    const std::string both = input.rest();
    try {
        SimpleDate date(2015, 11, 8);
        const SimpleDate unchanged = date;
        if (!readable([&] { date.parse(dateText); })) {
            QERN_FUZZ_CHECK(date.getYear() == 2015 && date.getMonth() == 11 && date.getDay() == 8 &&
                            date == unchanged);
        }
        checkDate(date);
        (void)date.format(pattern);

        SimpleTime time(14, 5, 9, 7);
        if (!readable([&] { time.parse(timeText); })) {
            QERN_FUZZ_CHECK(time.getHour() == 14 && time.getMillisecond() == 7);
        }
        checkTime(time);
        (void)time.format(pattern);

        QernDate stamp(date, time);
        (void)stamp.format(pattern);
        QernDate other(SimpleDate(2015, 11, 8), SimpleTime(0, 0, 0, 0));
        readable([&] { other = QernDate(both); });
        const auto difference = stamp - other;
        QERN_FUZZ_CHECK(difference.positive == (stamp > other));
        QERN_FUZZ_CHECK(difference.days >= 0 && difference.hours >= 0 && difference.hours < 24 &&
                        difference.minutes >= 0 && difference.minutes < 60 &&
                        difference.seconds >= 0 && difference.seconds < 60 &&
                        difference.milliseconds >= 0 && difference.milliseconds < 1000);
        const auto days = static_cast<std::int32_t>(date.getDay() % 1000);
        const QernDate moved = stamp.plusDays(days).minusDays(days);
        QERN_FUZZ_CHECK(moved == stamp);
    } catch (const std::out_of_range&) {
        // A date without a day number: before 0001-01-01, past the supported range or with
        // a month outside 1..12.
    } catch (const boost::numeric::bad_numeric_cast&) {
        // A difference of more days than 32 bits hold.
    }
    return 0;
}
