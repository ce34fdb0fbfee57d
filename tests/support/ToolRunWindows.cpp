// Running a tool on Windows: a process of its own with pipes for its standard streams, as
// a user's shell starts it.

#include "tests/support/ToolRun.h"

#include "tools/terminal/Console.h"

#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <map>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace qern::testing {

namespace {

[[noreturn]] void fail(const std::string& what) {
    throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), what);
}

// Arguments, paths and variables are UTF-8; bytes that are not have no UTF-16 form to
// hand the tool, and a test that passes them would test something else.
// Text as Windows wants it; what is not UTF-8 can't be given on a command line there.
std::wstring wide(const std::string& text) {
    std::optional<std::wstring> converted = qern::tools::wideFromUtf8(text);
    if (!converted) throw std::invalid_argument("not UTF-8, which Windows can't pass on: " + text);
    return std::move(*converted);
}

std::string utf8(const std::wstring& text) {
    return qern::tools::utf8FromWide(text);
}

// One argument as the runtime's start-up code splits the command line again: quoted when it
// is empty or holds a blank or a quote; backslashes count only before a quote, where each
// one is doubled.
void appendQuoted(std::wstring& line, const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

// Variable names are case-blind on Windows.
struct NameLess {
    bool operator()(const std::wstring& a, const std::wstring& b) const {
        return ::_wcsicmp(a.c_str(), b.c_str()) < 0;
    }
};

// The current environment with `changes` set, as the block that CreateProcessW takes.
std::wstring environmentBlock(const std::vector<std::pair<std::string, std::string>>& changes) {
    std::map<std::wstring, std::wstring, NameLess> variables;
    if (wchar_t* block = ::GetEnvironmentStringsW()) {
        for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
            const std::wstring text(entry);
            // Entries of the per-drive folders start with '=' and have no name of their own.
            const auto equals = text.find(L'=', 1);
            if (equals == std::wstring::npos) continue;
            variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
        ::FreeEnvironmentStringsW(block);
    }
    for (const auto& [name, value] : changes)
        variables[wide(name)] = wide(value);
    std::wstring result;
    for (const auto& [name, value] : variables)
        result += name + L'=' + value + L'\0';
    result += L'\0';
    return result;
}

class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { close(); }
    HANDLE get() const { return handle_; }
    HANDLE* out() { return &handle_; }
    void close() {
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    HANDLE handle_ = nullptr;
};

// A pipe whose child end the tool inherits; the test's end stays its own.
struct Pipe {
    Handle read;
    Handle write;
    explicit Pipe(bool childReads) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        if (!::CreatePipe(read.out(), write.out(), &inherit, 0)) fail("CreatePipe");
        const HANDLE own = childReads ? write.get() : read.get();
        if (!::SetHandleInformation(own, HANDLE_FLAG_INHERIT, 0)) fail("SetHandleInformation");
    }
};

void drain(HANDLE from, std::string& into) {
    char buffer[64 * 1024];
    DWORD n = 0;
    while (::ReadFile(from, buffer, sizeof buffer, &n, nullptr) && n > 0)
        into.append(buffer, n);
}

void feed(HANDLE to, const std::string& input) {
    std::size_t written = 0;
    while (written < input.size()) {
        DWORD n = 0;
        const auto chunk =
            static_cast<DWORD>(std::min<std::size_t>(input.size() - written, 1 << 20));
        if (!::WriteFile(to, input.data() + written, chunk, &n, nullptr)) return;
        written += n;
    }
}

// The exit code that a crash leaves: an exception code of the error class, as the system's
// last-chance handler passes it on.
constexpr DWORD kFirstErrorCode = 0xC0000000;
// What the guard ends a hung tool with.
constexpr DWORD kGuardCode = 0xFFFFFFFF;
// How often the tool's peak memory is read while it runs, in milliseconds.
constexpr DWORD kSampleMs = 5;

}  // namespace

ToolRun runTool(const std::string& tool, const std::vector<std::string>& args,
                const ToolOptions& options) {
    Pipe in(true);
    Pipe out(false);
    Pipe err(false);
    std::wstring line;
    appendQuoted(line, wide(tool));
    for (const auto& arg : args) {
        line += L' ';
        appendQuoted(line, wide(arg));
    }
    std::wstring environment = environmentBlock(options.environment);
    const std::wstring folder = wide(options.workingDirectory);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.read.get();
    startup.hStdOutput = out.write.get();
    startup.hStdError = err.write.get();
    PROCESS_INFORMATION process{};
    const auto start = std::chrono::steady_clock::now();
    if (!::CreateProcessW(wide(tool).c_str(), line.data(), nullptr, nullptr, TRUE,
                          CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment.data(),
                          folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
        fail("CreateProcessW " + tool);
    }
    const Handle child(process.hProcess);
    ::CloseHandle(process.hThread);
    // Only the tool holds the child ends now, so the pipes end with it.
    in.read.close();
    out.write.close();
    err.write.close();

    ToolRun run;
    std::thread writer([&] {
        feed(in.write.get(), options.input);
        in.write.close();
    });
    std::thread outReader([&] { drain(out.read.get(), run.out); });
    std::thread errReader([&] { drain(err.read.get(), run.err); });

    // The peak is read while the tool runs, as well as after: Wine counts a process's memory
    // only while it lives, and reports nothing once it has ended.
    const auto peakKb = [&] {
        PROCESS_MEMORY_COUNTERS counters{};
        counters.cb = sizeof counters;
        if (!::GetProcessMemoryInfo(child.get(), &counters, sizeof counters)) return 0L;
        return static_cast<long>(counters.PeakWorkingSetSize / 1024);
    };
    const auto deadline = start + options.guard;
    for (;;) {
        run.maxRssKb = std::max(run.maxRssKb, peakKb());
        if (::WaitForSingleObject(child.get(), kSampleMs) != WAIT_TIMEOUT) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            run.hung = true;
            ::TerminateProcess(child.get(), kGuardCode);
            ::WaitForSingleObject(child.get(), INFINITE);
            break;
        }
    }
    run.maxRssKb = std::max(run.maxRssKb, peakKb());
    writer.join();
    outReader.join();
    errReader.join();
    run.elapsed = std::chrono::steady_clock::now() - start;

    DWORD code = 0;
    if (!::GetExitCodeProcess(child.get(), &code)) fail("GetExitCodeProcess");
    run.exited = !run.hung && code < kFirstErrorCode;
    run.status = static_cast<int>(code);
    return run;
}

ScratchDir::ScratchDir() {
    wchar_t base[MAX_PATH + 1];
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, base);
    if (n == 0 || n > MAX_PATH) fail("GetTempPathW");
    // Forward slashes, as in the paths the tests build from it.
    std::string root = utf8(std::wstring(base, n));
    for (char& c : root)
        if (c == '\\') c = '/';
    if (root.back() != '/') root += '/';
    static std::atomic<unsigned> made{0};
    for (;;) {
        const std::string candidate = root + "qern-test-" +
                                      std::to_string(::GetCurrentProcessId()) + "-" +
                                      std::to_string(made++);
        if (::CreateDirectoryW(wide(candidate).c_str(), nullptr)) {
            path_ = candidate;
            return;
        }
        if (::GetLastError() != ERROR_ALREADY_EXISTS) fail("CreateDirectoryW " + candidate);
    }
}

}  // namespace qern::testing
