#pragma once

#include <stdexcept>
#include <string>

namespace pelu2 {

/// A validation-result document that cannot be read; `what()` is the message unchanged.
class XmlError : public std::runtime_error {
public:
    explicit XmlError(const std::string& message);
    ~XmlError() override;
};

}  // namespace pelu2
