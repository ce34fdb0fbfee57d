// The byte scans compare blocks of 16 bytes where the processor allows it and the last
// bytes one by one: at every length and every place of the byte looked for, they must
// find what a plain loop finds, and read no byte past the range (the sanitizer builds see
// to that, since each range ends its own allocation).

#include "util/xml/detail/ByteScan.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qern::util::xml::detail {
namespace {

const char* plainFind(const char* at, const char* end, const std::string& wanted) {
    for (; at < end; ++at) {
        if (wanted.find(*at) != std::string::npos) return at;
    }
    return end;
}

const char* scan(const char* at, const char* end, const std::string& wanted) {
    return wanted.size() == 1 ? findByte(at, end, wanted[0])
                              : findAnyByte(at, end, wanted[0], wanted[1], wanted[2]);
}

TEST(ByteScanTest, FindsTheFirstWantedByteAtEveryLengthAndPlace) {
    const struct {
        std::string wanted;
        // Bytes that fill the range: near misses of the wanted ones, and bytes above 0x7F,
        // which are negative as a char.
        std::string filler;
    } cases[] = {
        {"<", "=;\xBC"},
        {">", "?=\xBE"},
        {">\"'", "?#&\xA2\xA7\xBE"},
    };
    for (const auto& c : cases) {
        for (std::size_t length = 0; length <= 70; ++length) {
            // Nothing wanted at all, then one wanted byte at each place, then one of each
            // at two places, so that the first must win wherever the blocks begin.
            for (std::size_t first = 0; first <= length; ++first) {
                for (std::size_t wantedIndex = 0; wantedIndex < c.wanted.size(); ++wantedIndex) {
                    const std::unique_ptr<char[]> bytes(new char[length]);
                    for (std::size_t i = 0; i < length; ++i) {
                        bytes[i] = c.filler[i % c.filler.size()];
                    }
                    if (first < length) bytes[first] = c.wanted[wantedIndex];
                    if (first + 17 < length) {
                        bytes[first + 17] = c.wanted[(wantedIndex + 1) % c.wanted.size()];
                    }
                    for (const std::size_t from : {std::size_t{0}, first / 2, first}) {
                        SCOPED_TRACE("wanted '" + c.wanted + "', length " + std::to_string(length) +
                                     ", first at " + std::to_string(first) + ", from " +
                                     std::to_string(from));
                        const char* const begin = bytes.get();
                        const char* const end = begin + length;
                        EXPECT_EQ(scan(begin + from, end, c.wanted) - begin,
                                  plainFind(begin + from, end, c.wanted) - begin);
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace qern::util::xml::detail
