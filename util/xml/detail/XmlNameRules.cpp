/*
 * Handles what the inline name checks pass on: a second look at names with a colon, and the
 * refusals, which quote the rejected name with its prefix.
 */
#include "util/xml/detail/XmlNameRules.h"

#include "util/xml/XmlStreamWriter.h"

#include <string>

namespace qern::util::xml::detail {

bool isPrefixedName(std::string_view name) {
    const std::size_t at = name.find(':');
    // "a:b" passes, while "a:", "a:1" and "a:b:c" don't.
    return at + 1 < name.size() && nameFlags(name[at + 1]) == 0 &&
           name.find(':', at + 1) == std::string_view::npos;
}

void throwInvalidName(std::string_view written) {
    throw XmlStreamWriterException("Ung\xFCltiger XML-Name: \"" + std::string(written) + "\"");
}

void requirePrefixedName(std::string_view prefix, std::string_view localName) {
    if (!isLocalName(prefix) || !isLocalName(localName)) {
        throwInvalidName(std::string(prefix) + ":" + std::string(localName));
    }
}

}  // namespace qern::util::xml::detail
