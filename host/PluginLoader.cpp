#include "host/PluginLoader.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace qern::plugin2::host {

namespace {

// The loader maps a file that was cut short all the same, and the first touch of a page
// past its end kills the process with SIGBUS; such a file is refused before it is mapped.
// Anything that is not a complete ELF header of this platform is left to the loader,
// which says what is wrong with it.
void refuseTruncated(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return;
    const auto size = static_cast<std::uint64_t>(in.tellg());
    in.seekg(0);
    ElfW(Ehdr) header{};
    if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return;
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_phentsize != sizeof(ElfW(Phdr))) {
        return;
    }
    const auto cutShort = [&](std::uint64_t needed) {
        throw LoadError("cannot load plugin " + path + ": file cut short (" + std::to_string(size) +
                        " bytes, its segments need " + std::to_string(needed) + ")");
    };
    const std::uint64_t tableEnd = static_cast<std::uint64_t>(header.e_phoff) +
                                   std::uint64_t{header.e_phnum} * sizeof(ElfW(Phdr));
    if (tableEnd > size) cutShort(tableEnd);
    in.seekg(static_cast<std::streamoff>(header.e_phoff));
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment{};
        if (!in.read(reinterpret_cast<char*>(&segment), sizeof segment)) return;
        const std::uint64_t end = std::uint64_t{segment.p_offset} + segment.p_filesz;
        if (segment.p_type == PT_LOAD && end > size) cutShort(end);
    }
}

}  // namespace

std::string executableDir() {
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return ".";
    const std::string path(buffer.data(), static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

PluginLibrary::PluginLibrary(const std::string& path) : path_(path) {
    refuseTruncated(path);
    // A path without a slash would make the loader search the library path instead of
    // opening the file named.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    // The plugin's process-wide objects (the XML platform among them) live until the
    // process ends, as in the real host, so its code stays mapped after the last close;
    // the sanitizers' exit-time leak check relies on that too.
    handle_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle_) {
        const char* why = ::dlerror();
        throw LoadError("cannot load plugin " + path + ": " + (why ? why : "unknown reason"));
    }
}

PluginLibrary::~PluginLibrary() {
    ::dlclose(handle_);
}

bool PluginLibrary::has(const std::string& name) const {
    return ::dlsym(handle_, name.c_str()) != nullptr;
}

void* PluginLibrary::symbol(const std::string& name) const {
    ::dlerror();
    void* address = ::dlsym(handle_, name.c_str());
    if (!address) throw LoadError("plugin " + path_ + " lacks the entry point " + name);
    return address;
}

}  // namespace qern::plugin2::host
