#pragma once

#include <chrono>
#include <functional>
#include <ostream>
#include <utility>
#include <vector>

namespace qern::plugin2::host {

/// The process's resident memory now and at its peak, in KiB, as the system counts it;
/// -1 for a figure it doesn't give.
struct ResidentMemory {
    long current = -1;
    long peak = -1;
};

ResidentMemory residentMemory();

/// The figures of a soak run (`qern-host --repeat`): the resident memory after 1, 10,
/// 100, ... transmissions, the throughput over the whole run and the peak resident memory.
/// The clock starts when the meter is made.
class SoakMeter {
public:
    using Probe = std::function<ResidentMemory()>;

    explicit SoakMeter(Probe probe = residentMemory);

    /// Counts one transmission, and after 1, 10, 100, ... of them notes the resident memory.
    void transmitted();
    long transmissions() const { return transmissions_; }

    /// One line `repeat: resident memory after N transmissions: KIB KiB` per note, then
    /// `repeat: N transmissions in S s, R per second; resident memory KIB KiB, peak KIB KiB`.
    void report(std::ostream& out) const;

private:
    Probe probe_;
    std::chrono::steady_clock::time_point start_;
    long transmissions_ = 0;
    std::vector<std::pair<long, long>> residents_;  // transmissions, KiB
};

}  // namespace qern::plugin2::host
