#pragma once

#include "util/xml/XmlMatch.h"
#include "util/xml/detail/DirectValue.h"
#include "util/xml/detail/XmlValueTranscoder.h"

#include <cstdint>
#include <string>

namespace qern::util::xml {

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

/// `resolveXmlFragment` always by the parse, also where the fragment's bytes stand for
/// themselves and are taken as they are.
std::string parseXmlFragment(const std::string& path, const char* start, std::uint32_t length,
                             const XmlValueTranscoder& transcoder,
                             const XmlDeclaredEntities* entities = nullptr);

/// `resolveXmlFragment` written into `value`, for callers that read many values into
/// strings of their own; `value` is in no particular state when it throws.
inline void resolveXmlFragmentInto(const std::string& path, const char* start, std::uint32_t length,
                                   const XmlValueTranscoder& transcoder,
                                   const XmlDeclaredEntities* entities, std::string& value) {
    // Most values are bytes that stand for themselves, taken here without a call; a few need
    // decoding, and fewer still the parse.
    const auto* bytes = reinterpret_cast<const unsigned char*>(start);
    const std::uint32_t plainUpTo = transcoder.plainRunEnd(bytes, 0, length);
    if (plainUpTo == length) {
        value = std::string(start, length);
    } else if (!detail::resolveDirectly(start, length, transcoder, entities, value, plainUpTo)) {
        value = parseXmlFragment(path, start, length, transcoder, entities);
    }
}

}  // namespace qern::util::xml
