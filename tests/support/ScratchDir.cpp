/*
 * Removes a test's scratch folder, and writes and reads whole files byte for byte.
 */
#include "tests/support/ToolRun.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace qern::testing {

ScratchDir::~ScratchDir() {
    // Taking an error code keeps both calls from throwing file system errors out of the
    // destructor.
    std::error_code ignored;
    // Tests make files unreadable on purpose; the folder must go all the same.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::write(const std::string& name, const std::string& content) const {
    std::string path = file(name);
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream << content;
    // Closing flushes the buffer, so a full disk may show only now; the check has to come after
    // it.
    stream.close();
    if (!stream) throw std::runtime_error("cannot write " + path);
    return path;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace qern::testing
