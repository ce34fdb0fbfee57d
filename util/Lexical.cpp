#include "util/Lexical.h"

#include <boost/lexical_cast.hpp>

namespace qern::util {

template <>
std::int32_t fromString<std::int32_t>(const std::string& text) {
    return boost::lexical_cast<std::int32_t>(text);
}

}  // namespace qern::util
