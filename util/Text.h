#pragma once

#include <string>

namespace qern::util {

/// Every byte mapped through the C library's `tolower` (the process's locale); in the
/// classic locale only 'A'..'Z' change.
std::string toLower(const std::string& text);

/// `text` without the leading and trailing bytes that occur in `set`.
std::string trim(const std::string& text, const std::string& set);

/// `text` with every occurrence of `search` replaced, left to right and never
/// overlapping; the inserted replacement is not searched again. An empty `search`
/// changes nothing.
std::string replaceAll(const std::string& text, const std::string& search,
                       const std::string& replacement);

}  // namespace qern::util
