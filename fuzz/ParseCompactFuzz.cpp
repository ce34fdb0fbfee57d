// parseCompact against a scanner of our own for its six fixed-width fields: blanks
// skipped before each field and not counted, an optional sign counted in the width, then
// digits up to the width; a field without digits ends the reading.

#include "FuzzSupport.h"

#include "util/QernDate.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

struct Scan {
    bool anyInput = false;  // false: the text ended before the first field
    int read = 0;
    int fields[6] = {0, 0, 0, 0, 0, 0};
};

Scan scan(const std::string& text) {
    Scan result;
    const int widths[6] = {4, 2, 2, 2, 2, 2};
    std::size_t i = 0;
    const std::size_t end = text.find('\0') == std::string::npos ? text.size() : text.find('\0');
    for (int f = 0; f < 6; ++f) {
        while (i < end && std::isspace(static_cast<unsigned char>(text[i])) != 0)
            ++i;
        if (i >= end) break;
        if (f == 0) result.anyInput = true;
        int width = widths[f];
        bool negative = false;
        if (text[i] == '+' || text[i] == '-') {
            negative = text[i] == '-';
            ++i;
            --width;
        }
        int value = 0;
        int digits = 0;
        while (width > 0 && i < end && text[i] >= '0' && text[i] <= '9') {
            value = value * 10 + (text[i] - '0');
            ++i;
            --width;
            ++digits;
        }
        if (digits == 0) break;
        result.fields[f] = negative ? -value : value;
        ++result.read;
    }
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 256) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const qern::util::QernDate before(qern::util::SimpleDate(1999, 12, 31),
                                      qern::util::SimpleTime(23, 59, 58, 7));
    qern::util::QernDate date = before;
    const bool parsed = qern::util::parseCompact(text, date);
    const Scan expected = scan(text);
    // Not even a year: no date, and nothing changed.
    QERN_FUZZ_CHECK(parsed == (expected.read > 0));
    if (!parsed) {
        QERN_FUZZ_CHECK(date == before && date.getMillisecond() == 7 && date.getYear() == 1999);
        return 0;
    }
    const int got[6] = {date.getYear(), date.getMonth(),  date.getDay(),
                        date.getHour(), date.getMinute(), date.getSecond()};
    for (int f = 0; f < 6; ++f)
        QERN_FUZZ_CHECK(got[f] == expected.fields[f]);
    QERN_FUZZ_CHECK(date.getMillisecond() == 0);
    return 0;
}
