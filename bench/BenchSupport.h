#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace qern::bench {

/// Runs `check` the first time a benchmark of this name runs, before anything is timed;
/// Google Benchmark calls a benchmark once per repetition and while it picks the count of
/// iterations, and a check of a 64 MiB DOM parse costs seconds. `check` answers an empty
/// text when the answer was right, else what was wrong. Returns false, after marking the
/// run as failed, for a wrong answer, then and on every later call.
inline bool checkOnce(benchmark::State& state, const std::string& name,
                      const std::function<std::string()>& check) {
    // Threads of one benchmark ask at once; the first checks, the others wait for its answer.
    static std::mutex checking;
    static std::map<std::string, std::string> outcomes;
    const std::lock_guard<std::mutex> lock(checking);
    auto found = outcomes.find(name);
    if (found == outcomes.end()) found = outcomes.emplace(name, check()).first;
    if (found->second.empty()) return true;
    state.SkipWithError(found->second.c_str());
    return false;
}

/// Reports the bytes of `size` that every iteration stands for.
inline void reportBytes(benchmark::State& state, std::size_t size) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(size));
}

/// "1KiB", "1MiB", "64MiB" for the payload sizes; "10k", "100k" for counts.
inline std::string sizeName(std::size_t bytes) {
    if (bytes >= (1u << 20)) return std::to_string(bytes >> 20) + "MiB";
    return std::to_string(bytes >> 10) + "KiB";
}
inline std::string countName(std::size_t count) {
    return std::to_string(count / 1000) + "k";
}

/// The runs of a benchmark: `repetitions` of at least 0.1 s each (or one iteration, when
/// that takes longer), reported as aggregates. `./bench.sh` interleaves the repetitions
/// of all benchmarks of a program in random order, so that a busy spell on the shared
/// machine falls on ours and on the peers alike; the medians are what count.
inline void configureRuns(benchmark::internal::Benchmark* benchmark, benchmark::TimeUnit unit,
                          int repetitions) {
    benchmark->Unit(unit)->MinTime(0.1)->Repetitions(repetitions)->ReportAggregatesOnly(true);
}

/// Sets up the XML platform the way the plugin does, then runs the registered benchmarks.
int runBenchmarks(int argc, char** argv);

}  // namespace qern::bench
