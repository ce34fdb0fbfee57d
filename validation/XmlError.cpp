/*
 * Keeps the exception's constructor and destructor out of line, in one translation unit.
 */
#include "validation/XmlError.h"

namespace pelu2 {

XmlError::XmlError(const std::string& message) : std::runtime_error(message) {}

XmlError::~XmlError() = default;

}  // namespace pelu2
