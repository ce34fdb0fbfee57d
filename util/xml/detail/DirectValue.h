#pragma once

#include "util/xml/XmlMatch.h"

#include <cstdint>
#include <string>

namespace qern::util::xml {
class XmlValueTranscoder;
}  // namespace qern::util::xml

namespace qern::util::xml::detail {

/// The value of a fragment decoded from its bytes without a parse, where that can be done
/// for certain: text of plain characters, the five predefined entity references, character
/// references and line ends (CR LF and a lone CR become LF), in a source and an output
/// encoding whose bytes below 0x80 are ASCII. Returns true with `value` holding exactly
/// the bytes that the parse of the fragment gives. Returns false, with `value` in no
/// particular state, for everything that the parse has to decide, its errors included:
/// markup, a reference to a name the document's `entities` (may be null) declare or to
/// an unknown one, a malformed reference, a character that XML refuses or that the output
/// encoding can't hold, "]]>", and every encoding not named above (UTF-16 among them).
/// A caller that has found the first `plainUpTo` bytes to stand for themselves
/// (`XmlValueTranscoder::plainRunEnd`) says so, and they are not looked at again.
bool resolveDirectly(const char* start, std::uint32_t length, const XmlValueTranscoder& transcoder,
                     const XmlDeclaredEntities* entities, std::string& value,
                     std::uint32_t plainUpTo = 0);

}  // namespace qern::util::xml::detail
