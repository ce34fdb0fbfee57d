#pragma once

#include "util/xml/XmlMatch.h"

#include <cstdint>
#include <string>

namespace qern::util::xml {

class XmlValueTranscoder;

/// The text of a fragment of a read document, parsed as "<r>" fragment "</r>" in the
/// encoding the document was decoded with and delivered in the transcoder's output
/// encoding: its character data up to its first child element, text and CDATA sections
/// joined, comments and processing instructions passed over («a<!--c-->b<d/>e» gives
/// «ab»). References to the entities the document declared (`entities`, may be null)
/// are resolved with their declarations; no external entity is ever read. `path` is used
/// in messages only. Throws `XmlValueError` with the reason when the fragment can't
/// be parsed or holds a character that the output encoding can't represent.
std::string resolveXmlFragment(const std::string& path, const char* start, std::uint32_t length,
                               const XmlValueTranscoder& transcoder,
                               const XmlDeclaredEntities* entities = nullptr);

/// `resolveXmlFragment` written into `value`, for callers that read many values into
/// strings of their own; `value` is in no particular state when it throws.
void resolveXmlFragmentInto(const std::string& path, const char* start, std::uint32_t length,
                            const XmlValueTranscoder& transcoder,
                            const XmlDeclaredEntities* entities, std::string& value);

/// `resolveXmlFragment` always by the parse, also where the fragment's bytes stand for
/// themselves and are taken as they are.
std::string parseXmlFragment(const std::string& path, const char* start, std::uint32_t length,
                             const XmlValueTranscoder& transcoder,
                             const XmlDeclaredEntities* entities = nullptr);

}  // namespace qern::util::xml
