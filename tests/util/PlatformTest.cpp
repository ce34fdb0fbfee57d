/*
 * Checks the platform wrappers for time and process id with bounds rather than fixed results, as
 * these values differ from run to run.
 */
#include "util/Platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>

namespace qern::util::platform {
namespace {

TEST(PlatformTest, LocalTimeBeyond2038IsRightOrRefused) {
    // 2100-01-01 12:00 UTC: the same calendar day in every time zone.
    const std::int64_t noon2100 = 4102444800 + 12 * 3600;
    std::tm out{};
    // The year -1 is a marker: if the conversion is refused, the output must still hold it.
    out.tm_year = -1;
    if (localtime64(noon2100, out)) {
        EXPECT_EQ(out.tm_year, 200);
        EXPECT_EQ(out.tm_mon, 0);
        EXPECT_EQ(out.tm_mday, 1);
    } else {
        EXPECT_EQ(out.tm_year, -1);
    }
}

TEST(PlatformTest, TheClockIsPastTheEpochAndTheMillisecondInRange) {
    EXPECT_GT(time64(), 1600000000);
    const std::int32_t ms = ftime64Millisecond();
    EXPECT_GE(ms, 0);
    EXPECT_LE(ms, 999);
    EXPECT_GT(getpid(), 0);
}

}  // namespace
}  // namespace qern::util::platform
