#include "host/PluginLoader.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace qern::plugin2::host {

namespace {

// The first candidate that is a file, or the first one, whose loading then says what is
// wrong with it.
std::string firstExisting(const std::vector<std::string>& candidates) {
    for (const auto& candidate : candidates) {
        std::error_code ignored;
        if (std::filesystem::is_regular_file(std::filesystem::u8path(candidate), ignored)) {
            return candidate;
        }
    }
    return candidates.front();
}

}  // namespace

std::string defaultPluginPath() {
    const std::string dir = executableDir();
    return firstExisting({dir + "/" QERN_PLUGIN_FILE_NAME,
                          dir + "/../" QERN_INSTALL_LIBDIR "/" QERN_PLUGIN_FILE_NAME});
}

std::string defaultLandTablePath() {
    const std::string dir = executableDir();
    return firstExisting(
        {dir + "/land-table.csv", dir + "/../" QERN_INSTALL_DATADIR "/land-table.csv"});
}

}  // namespace qern::plugin2::host
