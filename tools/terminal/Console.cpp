#include "tools/terminal/Console.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#endif

namespace qern::tools {

#ifdef _WIN32

std::string utf8FromWide(const std::wstring& text) {
    if (text.empty()) return {};
    const int wideSize = static_cast<int>(text.size());
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), wideSize, nullptr, 0, nullptr, nullptr);
    std::string converted(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), wideSize, converted.data(), size, nullptr,
                          nullptr);
    return converted;
}

std::optional<std::wstring> wideFromUtf8(const std::string& text) {
    if (text.empty()) return std::wstring();
    // Without the flag a malformed sequence would become U+FFFD, and a file name with it
    // would name another file.
    const int narrowSize = static_cast<int>(text.size());
    const int size =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), narrowSize, nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring converted(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), narrowSize, converted.data(),
                          size);
    return converted;
}

std::vector<std::string> utf8Arguments(const std::wstring& commandLine) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(commandLine.c_str(), &count);
    std::vector<std::string> arguments;
    if (wide == nullptr) return arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        arguments.push_back(utf8FromWide(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

#endif

Console::Console(int argc, char** argv) {
#ifdef _WIN32
    // The runtime's argv is in the ANSI code page, which can't carry every character of a
    // path or a file name; the wide command line can, on every Windows version.
    static_cast<void>(argc);
    static_cast<void>(argv);
    arguments_ = utf8Arguments(::GetCommandLineW());
    std::fflush(stdout);
    std::fflush(stderr);
    ::_setmode(_fileno(stdout), _O_BINARY);
    ::_setmode(_fileno(stderr), _O_BINARY);
#else
    arguments_.assign(argv, argv + argc);
#endif
    pointers_.reserve(arguments_.size() + 1);
    for (const std::string& argument : arguments_)
        pointers_.push_back(argument.c_str());
    pointers_.push_back(nullptr);
}

}  // namespace qern::tools
