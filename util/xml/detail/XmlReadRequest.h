#pragma once

#include "util/xml/XmlQuery.h"
#include "util/xml/XmlReaderStateHolder.h"
#include "util/xml/XmlTransformations.h"

#include <cstdint>
#include <string>

namespace qern::util::xml {

/// Everything one call of `readXml` asks for, as its caller gave it; see `readXml` for
/// what each part means. It only refers to the caller's objects, for the time of the call.
struct XmlReadRequest {
    const char* text;
    std::uint32_t length;
    const XmlQuery& queries;
    const std::string& stopPath;
    /// Null for a one-off read.
    XmlReaderStateHolder* holder;
    /// Empty when the document's own declaration decides.
    const std::string& expectedEncoding;
    /// Both null outside transformation mode.
    const XmlTransformations* transformations = nullptr;
    std::string* output = nullptr;
};

}  // namespace qern::util::xml
