/*
 * Drives a SoakMeter with a fake memory probe whose value grows by one per call, so the report
 * shows which probe each figure came from.
 */
#include "host/SoakMeter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace qern::plugin2::host {
namespace {

TEST(SoakMeterTest, NotesTheMemoryAfterEachPowerOfTenAndAtTheEnd) {
    long probes = 0;
    SoakMeter meter([&] {
        ++probes;
        return ResidentMemory{1000 + probes, 5000};
    });
    // Of 120 transmissions only the 1st, 10th and 100th call the probe, which makes three.
    for (int i = 0; i < 120; ++i)
        meter.transmitted();
    EXPECT_EQ(meter.transmissions(), 120);
    EXPECT_EQ(probes, 3);

    std::ostringstream out;
    out.precision(9);
    meter.report(out);
    const std::string text = out.str();
    const std::string notes =
        "repeat: resident memory after 1 transmissions: 1001 KiB\n"
        "repeat: resident memory after 10 transmissions: 1002 KiB\n"
        "repeat: resident memory after 100 transmissions: 1003 KiB\n"
        "repeat: 120 transmissions in ";
    EXPECT_EQ(text.substr(0, notes.size()), notes) << text;
    // report() probes a fourth time, hence 1004. The time and rate before this text vary from run
    // to run and are not compared.
    const std::string end = " per second; resident memory 1004 KiB, peak 5000 KiB\n";
    ASSERT_GT(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end) << text;
    // The meter's number format stays its own.
    out.str("");
    // With precision 9, a std::fixed left behind on the stream would print 0.500000000.
    out << 0.5;
    EXPECT_EQ(out.str(), "0.5");
}

}  // namespace
}  // namespace qern::plugin2::host
