#pragma once

#include <stdexcept>
#include <string>

namespace qern::util::xml {

/// A document declares another encoding than its reader expects. A read turns it into an
/// error result of kind 1; it never leaves `readXml`.
class WrongEncodingException : public std::runtime_error {
public:
    explicit WrongEncodingException(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace qern::util::xml
