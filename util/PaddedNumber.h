#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qern::util {

/// The decimal text of `value` with its digits zero-padded on the left to `width`; a "-"
/// stays in front of them, and longer values are not cut: (7, 2) gives "07", (-7, 2) "-07",
/// (2015, 2) "2015". The number components of date and time texts are written so.
std::string paddedNumber(std::int64_t value, std::size_t width);

}  // namespace qern::util
