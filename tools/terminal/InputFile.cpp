#include "tools/terminal/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>

#ifdef _WIN32
#include <io.h>

#include "tools/terminal/Console.h"
#endif

namespace qern::tools {

namespace {

constexpr std::uint64_t kMaxSize = std::numeric_limits<std::uint32_t>::max();

#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#ifndef O_BINARY
#define O_BINARY 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

std::size_t readSome(int fd, const std::string& path, char* into, std::size_t wanted) {
    for (;;) {
        const auto got =
            ::read(fd, into, static_cast<unsigned>(wanted < (1u << 30) ? wanted : 1u << 30));
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) throw InputFileError(path, std::strerror(errno));
    }
}

// The tools take file names as UTF-8, which the narrow calls of Windows would read in the
// ANSI code page.
int openForReading(const std::string& path) {
#ifdef _WIN32
    const std::optional<std::wstring> name = wideFromUtf8(path);
    if (!name) throw InputFileError(path, "not a UTF-8 file name");
    const int fd = ::_wopen(name->c_str(), O_RDONLY | O_BINARY);
    // Windows refuses to open a folder as a file with "Permission denied", which would
    // send the user looking at the file's rights.
    struct _stat64 status {};
    if (fd < 0 && errno == EACCES && ::_wstat64(name->c_str(), &status) == 0 &&
        (status.st_mode & _S_IFMT) == _S_IFDIR) {
        errno = EISDIR;
    }
    return fd;
#else
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_BINARY | O_CLOEXEC);
#endif
}

// The 32-bit runtime's plain fstat has a 32-bit size, which a file over 4 GiB overflows.
#ifdef _WIN32
using FileStatus = struct _stat64;
int statusOf(int fd, FileStatus& status) {
    return ::_fstat64(fd, &status);
}
#else
using FileStatus = struct stat;
int statusOf(int fd, FileStatus& status) {
    return ::fstat(fd, &status);
}
#endif

}  // namespace

std::string readInputFile(const std::string& path) {
    const Descriptor file(openForReading(path));
    if (file.get() < 0) throw InputFileError(path, std::strerror(errno));
    FileStatus status{};
    if (statusOf(file.get(), status) != 0) throw InputFileError(path, std::strerror(errno));
    if (S_ISDIR(status.st_mode)) throw InputFileError(path, std::strerror(EISDIR));
    if (!S_ISREG(status.st_mode)) throw InputFileError(path, "not a regular file");
    if (static_cast<std::uint64_t>(status.st_size) > kMaxSize) {
        throw InputFileError(path, "larger than 4 GiB");
    }
#if O_NONBLOCK != 0
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        throw InputFileError(path, std::strerror(errno));
    }
#endif
    std::string content(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t filled = 0;
    while (filled < content.size()) {
        const std::size_t got =
            readSome(file.get(), path, &content[filled], content.size() - filled);
        if (got == 0) break;
        filled += got;
    }
    // A file that grew since fstat is read to its end, within the same bound; probing into
    // a buffer of its own keeps the content from being reallocated for the common case.
    if (filled == content.size()) {
        char more[64 * 1024];
        while (const std::size_t got = readSome(file.get(), path, more, sizeof more)) {
            if (std::uint64_t{filled} + got > kMaxSize)
                throw InputFileError(path, "larger than 4 GiB");
            content.append(more, got);
            filled += got;
        }
    }
    content.resize(filled);
    return content;
}

}  // namespace qern::tools
