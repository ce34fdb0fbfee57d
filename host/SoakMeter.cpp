/*
 * Samples resident memory at growing intervals and reports it with the throughput. `transmitted`
 * counts and, at powers of ten, probes; `report` probes once more and leaves the meter unchanged,
 * so it can be called repeatedly. The default probe asks Windows for process counters, or
 * elsewhere reads the proc status file.
 */
#include "host/SoakMeter.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <ios>
#include <string>

namespace qern::plugin2::host {
namespace {

// Strips trailing zeros: 100 ends at 1 and passes, 20 ends at 2 and fails. The bound `n >= 10`
// also keeps 0 from looping forever.
bool isPowerOfTen(long n) {
    while (n >= 10 && n % 10 == 0)
        n /= 10;
    return n == 1;
}

}  // namespace

ResidentMemory residentMemory() {
    ResidentMemory memory;
#ifdef _WIN32
    // The working set is what Windows keeps resident of the process.
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) {
        memory.current = static_cast<long>(counters.WorkingSetSize / 1024);
        memory.peak = static_cast<long>(counters.PeakWorkingSetSize / 1024);
    }
#else
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // `rfind` from position 0 tests for a prefix; `atol` skips the blanks after the
        // six-character label and stops at the unit.
        if (line.rfind("VmRSS:", 0) == 0) memory.current = std::atol(line.c_str() + 6);
        if (line.rfind("VmHWM:", 0) == 0) memory.peak = std::atol(line.c_str() + 6);
    }
    // Only the peak has this fallback; without a status line `current` stays -1.
    if (memory.peak < 0) {
        rusage usage{};
        if (::getrusage(RUSAGE_SELF, &usage) == 0) memory.peak = usage.ru_maxrss;
    }
#endif
    return memory;
}

SoakMeter::SoakMeter(Probe probe)
    : probe_(std::move(probe)), start_(std::chrono::steady_clock::now()) {}

void SoakMeter::transmitted() {
    ++transmissions_;
    if (isPowerOfTen(transmissions_)) residents_.emplace_back(transmissions_, probe_().current);
}

void SoakMeter::report(std::ostream& out) const {
    // The time is taken before the probe and the output, so neither lowers the rate.
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start_;
    const ResidentMemory memory = probe_();
    for (const auto& [after, kib] : residents_) {
        out << "repeat: resident memory after " << after << " transmissions: " << kib << " KiB\n";
    }
    // `std::fixed` and the precision stick to the stream, so the caller's settings are saved here
    // and restored at the end.
    const auto flags = out.flags();
    const auto precision = out.precision();
    out << "repeat: " << transmissions_ << " transmissions in " << std::fixed
        << std::setprecision(3) << seconds.count() << " s, " << std::setprecision(0)
        << (seconds.count() > 0 ? static_cast<double>(transmissions_) / seconds.count() : 0.0)
        << " per second; resident memory " << memory.current << " KiB, peak " << memory.peak
        << " KiB\n";
    out.flags(flags);
    out.precision(precision);
}

}  // namespace qern::plugin2::host
