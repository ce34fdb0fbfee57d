#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qern::tools {

/// A tool's command line and standard streams, alike on every system. On Windows the
/// arguments are taken from the wide command line as UTF-8, whatever the ANSI code page,
/// and standard output and error are switched to binary, so that the bytes written are
/// those written on Linux (no CR before each LF); elsewhere the arguments pass through.
/// Make it first thing in `main`, before anything is written.
class Console {
public:
    Console(int argc, char** argv);
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    /// The arguments, the program's name first, as `main` would get them in UTF-8.
    const std::vector<std::string>& arguments() const { return arguments_; }
    int argc() const { return static_cast<int>(arguments_.size()); }
    /// `argc()` pointers into `arguments()` and a null pointer; valid while the console lives.
    const char* const* argv() const { return pointers_.data(); }

private:
    std::vector<std::string> arguments_;
    std::vector<const char*> pointers_;
};

#ifdef _WIN32
/// UTF-16 text as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8FromWide(const std::wstring& text);
/// UTF-8 text as UTF-16, or nothing when `text` is not UTF-8.
std::optional<std::wstring> wideFromUtf8(const std::string& text);
/// The arguments of a Windows command line, split by the system's rules, as UTF-8.
std::vector<std::string> utf8Arguments(const std::wstring& commandLine);
#endif

}  // namespace qern::tools
