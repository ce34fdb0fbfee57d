// Version texts. The parts are compared with a reading of the rules of our own: runs of
// digits in order, anything else a separator, a number above 32767 ending the reading,
// zeros up to four parts. Two versions from one input compare as their first four parts.

#include "FuzzSupport.h"

#include "util/QernVersion.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

using qern::util::QernVersion;

std::array<std::int32_t, 4> expectedParts(const std::string& text) {
    std::array<std::int32_t, 4> parts{0, 0, 0, 0};
    std::size_t found = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] < '0' || text[i] > '9') {
            ++i;
            continue;
        }
        std::int64_t value = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            if (value <= 32767) value = value * 10 + (text[i] - '0');
            ++i;
        }
        if (value > 32767) break;
        if (found < 4) parts[found] = static_cast<std::int32_t>(value);
        ++found;
    }
    return parts;
}

std::array<std::int32_t, 4> partsOf(const QernVersion& v) {
    return {v.getMajor(), v.getMinor(), v.getBuild(), v.getRevision()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    qern::fuzz::FuzzInput input(data, size);
    const std::string first = input.textUntil('\n');
    const std::string second = input.rest();
    const QernVersion a(first);
    const QernVersion b(second);
    QERN_FUZZ_CHECK(partsOf(a) == expectedParts(first));
    QERN_FUZZ_CHECK(partsOf(b) == expectedParts(second));
    QERN_FUZZ_CHECK(QernVersion(first.c_str()) == QernVersion(first.substr(0, first.find('\0'))));

    const auto p = partsOf(a);
    const std::string text = a.toString();
    if (p == std::array<std::int32_t, 4>{0, 0, 0, 0}) {
        QERN_FUZZ_CHECK(text.empty());
    } else {
        QERN_FUZZ_CHECK(text == std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " +
                                    std::to_string(p[2]) + ", " + std::to_string(p[3]));
    }
    // The text form reads back as the same version.
    QERN_FUZZ_CHECK(QernVersion(text) == a);
    std::ostringstream stream;
    stream << a;
    QERN_FUZZ_CHECK(stream.str() == text);

    const auto q = partsOf(b);
    QERN_FUZZ_CHECK((a < b) == (p < q));
    QERN_FUZZ_CHECK((a == b) == (p == q));
    QERN_FUZZ_CHECK((a > b) == (p > q));
    QERN_FUZZ_CHECK((a <= b) == !(a > b) && (a >= b) == !(a < b) && (a != b) == !(a == b));
    QERN_FUZZ_CHECK(a.compare(b) == (p < q ? -1 : p == q ? 0 : 1));
    return 0;
}
