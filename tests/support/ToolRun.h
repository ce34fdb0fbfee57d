#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace qern::testing {

/// How a tool run ended and what it wrote.
struct ToolRun {
    bool exited = false;  // false: killed by a signal, or by the guard when `hung`
    // The exit status, or the signal's number when not exited; on Windows the exit code,
    // which for a crash is the exception's code (0xC0000000 and above, not exited).
    int status = -1;
    bool hung = false;
    long maxRssKb = 0;  // the peak resident memory; on Windows the peak working set
    std::chrono::duration<double> elapsed{};
    std::string out;
    std::string err;
};

struct ToolOptions {
    std::string input;  // standard input; empty reads as an empty file
    std::chrono::seconds guard{120};
    std::vector<std::pair<std::string, std::string>> environment;  // set for the run only
    std::string workingDirectory;                                  // empty: the test's
    // Root reads files whatever their mode: a test of permissions runs the tool as
    // nobody when it runs as root itself. Windows has no such mode bits, and there it
    // means nothing.
    bool unprivileged = false;
};

/// Runs `tool` with `args` as a user does, without a shell, and collects its output. A
/// run still going after the guard time is killed and marked `hung`.
ToolRun runTool(const std::string& tool, const std::vector<std::string>& args,
                const ToolOptions& options = {});

/// A folder of its own for one test, removed with everything in it at the end.
class ScratchDir {
public:
    ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ~ScratchDir();

    const std::string& path() const { return path_; }
    /// The path of `name` in the folder.
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    /// Writes `content` to `name` in the folder and returns its path.
    std::string write(const std::string& name, const std::string& content) const;

private:
    std::string path_;
};

/// The whole content of a file; empty when it can't be read.
std::string slurp(const std::string& path);

}  // namespace qern::testing
