#pragma once

#include "util/xml/detail/XmlEncodingHandler.h"
#include "util/xml/detail/XmlReaderState.h"
#include "util/xml/detail/XmlValueTranscoder.h"

#include <cstdint>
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

/// Whether the places of a new document can be found by following its markup in the bytes,
/// before the parser has read a byte of it: UTF-16, and the encodings in which every byte
/// below 0x80 is the ASCII character (so that no "<", ">" or quote is part of another
/// character) and which the parser will decode it in, by `expected` or by its declaration.
/// False for any other, and for any doubt; its places then come from the parser's offsets.
/// `last` keeps the answer for the next document that begins with the same bytes up to the
/// end of its declaration, as the documents a reader state sees mostly do.
bool markupFollowable(const char* text, std::uint32_t length, const std::string& expected,
                      FollowableStart* last = nullptr);

/// Makes every later read find its places from the parser's offsets; for tests and fuzz
/// targets that compare the two ways.
void alwaysCountParserOffsets(bool always);

/// The transcoder of the read's values; null, with the message in `failure`, when it can't
/// be made.
std::shared_ptr<const XmlValueTranscoder> valueTranscoder(const XmlReaderState& state,
                                                          const std::string& expected,
                                                          std::string& failure);

}  // namespace qern::util::xml
