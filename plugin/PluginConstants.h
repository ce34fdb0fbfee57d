#pragma once

#include <string>

namespace pelu2 {

inline constexpr char fileVersion[] = "2015, 11, 8, 0";
inline constexpr char productVersion[] = "23, 2, 6, 0";
inline constexpr char procedureName[] = "KovaroDatenbereitstellung";
inline constexpr int pluginType = 2;

/// The interface version handed to the host at registration. The host may keep the
/// reference, so the text lives until the library is unloaded.
const std::string& interfaceVersion();

}  // namespace pelu2
