// The plugin loader of the Windows build: the DLL is found, loaded and asked for its entry
// points by name, as the real host does.

#include "host/PluginLoader.h"

#include "tools/terminal/Console.h"

#include <windows.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

namespace qern::plugin2::host {

namespace {

using qern::tools::utf8FromWide;

// A path as Windows wants it; a name that is not UTF-8 can't name a file there.
std::wstring wide(const std::string& path) {
    std::optional<std::wstring> name = qern::tools::wideFromUtf8(path);
    if (!name) throw LoadError("cannot load plugin " + path + ": not a UTF-8 file name");
    return std::move(*name);
}

// The system's text for `error`, in English where the system has it, without the line break
// that every system message ends with; `file` stands for the "%1" of the texts that name
// the file they are about.
std::string systemMessage(DWORD error, const std::wstring& file) {
    const DWORD flags =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    for (const DWORD language : {DWORD{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)},
                                 DWORD{MAKELANGID(LANG_NEUTRAL, 0)}}) {
        wchar_t* buffer = nullptr;
        const DWORD n = ::FormatMessageW(flags, nullptr, error, language,
                                         reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
        if (n == 0) continue;
        std::wstring text(buffer, n);
        ::LocalFree(buffer);
        for (auto at = text.find(L"%1"); at != std::wstring::npos;
             at = text.find(L"%1", at + file.size())) {
            text.replace(at, 2, file);
        }
        while (!text.empty() &&
               (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
            text.pop_back();
        if (!text.empty()) return utf8FromWide(text);
    }
    return "error " + std::to_string(error);
}

// A DLL cut short is mapped section by section, and what a section lacks is not always
// noticed before its code runs; such a file is refused before it is loaded, as on the
// other platforms. Anything that is not an image with complete headers is left to the
// loader, which says what is wrong with it.
void refuseTruncated(const std::string& path) {
    std::ifstream in(wide(path).c_str(), std::ios::binary | std::ios::ate);
    if (!in) return;
    const auto size = static_cast<std::uint64_t>(in.tellg());
    in.seekg(0);
    IMAGE_DOS_HEADER dos{};
    if (!in.read(reinterpret_cast<char*>(&dos), sizeof dos) || dos.e_magic != IMAGE_DOS_SIGNATURE ||
        dos.e_lfanew <= 0) {
        return;
    }
    const auto cutShort = [&](std::uint64_t needed) {
        throw LoadError("cannot load plugin " + path + ": file cut short (" + std::to_string(size) +
                        " bytes, its sections need " + std::to_string(needed) + ")");
    };
    const auto headersAt = static_cast<std::uint64_t>(dos.e_lfanew);
    const std::uint64_t fileHeaderEnd = headersAt + sizeof(DWORD) + sizeof(IMAGE_FILE_HEADER);
    if (fileHeaderEnd > size) cutShort(fileHeaderEnd);
    in.seekg(static_cast<std::streamoff>(headersAt));
    DWORD signature = 0;
    IMAGE_FILE_HEADER header{};
    if (!in.read(reinterpret_cast<char*>(&signature), sizeof signature) ||
        signature != IMAGE_NT_SIGNATURE ||
        !in.read(reinterpret_cast<char*>(&header), sizeof header)) {
        return;
    }
    const std::uint64_t tableAt = fileHeaderEnd + header.SizeOfOptionalHeader;
    const std::uint64_t tableEnd =
        tableAt + std::uint64_t{header.NumberOfSections} * sizeof(IMAGE_SECTION_HEADER);
    if (tableEnd > size) cutShort(tableEnd);
    in.seekg(static_cast<std::streamoff>(tableAt));
    std::uint64_t needed = 0;
    for (unsigned i = 0; i < header.NumberOfSections; ++i) {
        IMAGE_SECTION_HEADER section{};
        if (!in.read(reinterpret_cast<char*>(&section), sizeof section)) return;
        const std::uint64_t end = std::uint64_t{section.PointerToRawData} + section.SizeOfRawData;
        if (section.SizeOfRawData > 0 && end > needed) needed = end;
    }
    if (needed > size) cutShort(needed);
}

}  // namespace

std::string executableDir() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return ".";
        if (n < buffer.size()) {
            const std::string path = utf8FromWide(std::wstring(buffer.data(), n));
            const auto slash = path.find_last_of("/\\");
            return slash == std::string::npos ? "." : path.substr(0, slash);
        }
        buffer.resize(buffer.size() * 2);
    }
}

PluginLibrary::PluginLibrary(const std::string& path) : path_(path) {
    refuseTruncated(path);
    // The plugin's own dependencies (qernplugin2.dll, the runtime DLLs) lie beside it, so
    // its folder is searched for them rather than only the executable's. That search needs
    // an absolute path; a relative one names a file below the working folder, as on the
    // other platforms, never one found along the search path.
    std::wstring file = wide(path);
    std::vector<wchar_t> full(MAX_PATH);
    for (;;) {
        const DWORD n =
            ::GetFullPathNameW(file.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0) break;
        if (n < full.size()) {
            file.assign(full.data(), n);
            break;
        }
        full.resize(n + 1);
    }
    // Windows' own dialog for a DLL that can't be loaded would wait for a click.
    const UINT oldMode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = ::LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    const DWORD error = ::GetLastError();
    ::SetErrorMode(oldMode);
    if (module == nullptr)
        throw LoadError("cannot load plugin " + path + ": " + systemMessage(error, wide(path)));
    handle_ = module;
}

// The plugin's process-wide objects (the XML platform among them) live until the process
// ends, as in the real host, so the DLL is never unloaded.
PluginLibrary::~PluginLibrary() = default;

bool PluginLibrary::has(const std::string& name) const {
    return ::GetProcAddress(static_cast<HMODULE>(handle_), name.c_str()) != nullptr;
}

void* PluginLibrary::symbol(const std::string& name) const {
    auto* address =
        reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name.c_str()));
    if (!address) throw LoadError("plugin " + path_ + " lacks the entry point " + name);
    return address;
}

}  // namespace qern::plugin2::host
