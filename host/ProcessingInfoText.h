#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qern::plugin2::host {

/// The name/value pairs of a processing-info text (FS, then GS name GS value GS FS per
/// pair), in the order they stand. Throws `std::runtime_error` for any other shape.
std::vector<std::pair<std::string, std::string>> splitProcessingInfo(const std::string& text);

}  // namespace qern::plugin2::host
