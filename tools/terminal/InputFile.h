#pragma once

#include <stdexcept>
#include <string>

namespace qern::tools {

/// A file the tools were asked to read and can't: `what()` is "FILE: REASON".
class InputFileError : public std::runtime_error {
public:
    InputFileError(const std::string& path, const std::string& reason)
        : std::runtime_error(path + ": " + reason), path_(path) {}

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

/// The whole content of the regular file at `path`. Anything else (a directory, a FIFO, a
/// device) and a file larger than the 4 GiB a read can address are refused before a byte
/// is read, so a special file can neither block the tool nor grow it without end.
/// Throws InputFileError.
std::string readInputFile(const std::string& path);

}  // namespace qern::tools
