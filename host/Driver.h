#pragma once

#include <ostream>

namespace qern::plugin2::host {

/// Exit statuses of the host tool.
namespace exitStatus {
inline constexpr int ok = 0;
inline constexpr int statusNotZero = 1;
inline constexpr int usage = 2;
inline constexpr int loadFailure = 3;
}  // namespace exitStatus

/// The whole of `qern-host`: parses the command line, loads the plugin and runs the
/// command, writing results to `out` and messages to `err`. Returns the exit status.
int runHostTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace qern::plugin2::host
