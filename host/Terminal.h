#pragma once

#include <string>

namespace qern::plugin2::host {

/// ISO-8859-15 text as UTF-8, for the terminal.
std::string latin9ToUtf8(const std::string& text);

}  // namespace qern::plugin2::host
