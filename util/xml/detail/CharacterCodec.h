#pragma once

#include "util/xml/detail/XmlValueTranscoder.h"

#include <cstdint>
#include <string>

namespace qern::util::xml::detail {

/// Whether XML allows `c` in a document: surrogates, U+FFFE and U+FFFF are no characters
/// of XML, neither written nor referred to.
bool isXmlCharacter(std::uint32_t c);

/// The character at `at` of bytes in `source`, advancing `at` past it. False where the
/// bytes are no character that this decoder is sure of, or `source` is none it knows.
bool decode(XmlValueTranscoder::Charset source, const unsigned char* bytes, std::uint32_t length,
            std::uint32_t& at, std::uint32_t& c);

/// `c` appended to `out` in `output`; false where that encoding can't hold it or is none
/// that this encoder knows.
bool encode(XmlValueTranscoder::Charset output, std::uint32_t c, std::string& out);

}  // namespace qern::util::xml::detail
