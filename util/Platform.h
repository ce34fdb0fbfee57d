#pragma once

// The few run-time calls whose names differ between the Windows runtime and POSIX. The
// plugin's target is a Windows DLL; everywhere else the POSIX counterparts stand in.

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>

#ifdef _WIN32
#include <process.h>
#include <sys/timeb.h>
#else
#include <unistd.h>
#endif

namespace qern::util::platform {

/// Seconds since 1970-01-01 00:00:00 UTC (`_time64`).
inline std::int64_t time64() {
#ifdef _WIN32
    return static_cast<std::int64_t>(_time64(nullptr));
#else
    return static_cast<std::int64_t>(std::time(nullptr));
#endif
}

/// The local calendar time of `seconds` (`_localtime64`), written to `out`; false, with `out`
/// left as it was, when the runtime cannot convert it.
inline bool localtime64(std::int64_t seconds, std::tm& out) {
#ifdef _WIN32
    const __time64_t t = seconds;
    return _localtime64_s(&out, &t) == 0;
#else
    // A narrower time_t would wrap the value into another date and report it as converted.
    if (seconds < std::numeric_limits<std::time_t>::min() ||
        seconds > std::numeric_limits<std::time_t>::max()) {
        return false;
    }
    const auto t = static_cast<std::time_t>(seconds);
    std::tm converted{};
    if (localtime_r(&t, &converted) == nullptr) return false;
    out = converted;
    return true;
#endif
}

/// The millisecond within the current second of the system clock, 0..999 (`_ftime64`).
inline std::int32_t ftime64Millisecond() {
#ifdef _WIN32
    __timeb64 now;
    _ftime64_s(&now);
    return static_cast<std::int32_t>(now.millitm);
#else
    std::timespec now{};
    if (std::timespec_get(&now, TIME_UTC) != TIME_UTC) return 0;
    return static_cast<std::int32_t>(now.tv_nsec / 1000000);
#endif
}

/// The id of this process (`_getpid`).
inline std::int32_t getpid() {
#ifdef _WIN32
    return static_cast<std::int32_t>(::_getpid());
#else
    return static_cast<std::int32_t>(::getpid());
#endif
}

/// The processor time used so far, in the runtime's clock ticks (`clock`).
inline std::int64_t clock() {
    return static_cast<std::int64_t>(std::clock());
}

/// The runtime's own pseudo-random number (`rand`); the plugin never seeds it.
inline std::int32_t rand() {
    return static_cast<std::int32_t>(std::rand());
}

}  // namespace qern::util::platform
