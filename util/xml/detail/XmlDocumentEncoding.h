#pragma once

#include "util/xml/detail/XmlEncodingHandler.h"
#include "util/xml/detail/XmlReaderState.h"
#include "util/xml/detail/XmlValueTranscoder.h"

#include <memory>
#include <string>

namespace qern::util::xml {

/// Settles, once the parser has read the prolog of a new document, the layout of its units
/// (from its first bytes), the encoding that the parser decodes it with and the one that
/// values are given in.
void settleEncoding(XmlReaderState& state, const XmlEncodingHandler& handler,
                    const std::string& expected);

/// Throws `WrongEncodingException` for a document whose markup the reader can't locate:
/// neither ASCII bytes nor UTF-16 units (UTF-32, EBCDIC). `transcoder` may be null.
void requireLocatableMarkup(const XmlReaderState& state, const XmlValueTranscoder* transcoder);

/// The transcoder of the read's values; null, with the message in `failure`, when it can't
/// be made.
std::shared_ptr<const XmlValueTranscoder> valueTranscoder(const XmlReaderState& state,
                                                          const std::string& expected,
                                                          std::string& failure);

}  // namespace qern::util::xml
