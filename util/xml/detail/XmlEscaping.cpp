#include "util/xml/detail/XmlEscaping.h"

#include "util/Text.h"
#include "util/xml/XmlStreamWriter.h"

namespace qern::util::xml::detail {
namespace {

// Only the bytes a context marks as escaped come here, so one table serves text and
// attribute values alike.
const char* entityOf(char c) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        default:
            return "&quot;";
    }
}

}  // namespace

std::size_t checkBytesFrom(const char* data, std::size_t length, std::size_t from,
                           const ByteKinds& kinds) {
    for (std::size_t i = from; i < length; ++i) {
        if (kinds(data[i]) == ByteKind::Forbidden) {
            throw XmlStreamWriterException(
                "Zeichen " + formatString(8, "0x%02X", static_cast<unsigned char>(data[i])) +
                " ist in XML nicht erlaubt");
        }
    }
    return from;
}

// Most texts need no escaping at all: they are appended in one piece. Otherwise the runs
// between the bytes to escape are appended directly into the output, which saves building
// a separate escaped copy.
void appendEscaped(std::string& output, const char* data, std::size_t length,
                   std::size_t firstEscaped, const ByteKinds& kinds) {
    if (firstEscaped == length) {
        output.append(data, length);
        return;
    }
    output.reserve(output.size() + length);
    std::size_t runStart = 0;
    for (std::size_t i = firstEscaped; i < length; ++i) {
        if (kinds(data[i]) != ByteKind::Escaped) continue;
        output.append(data + runStart, i - runStart);
        output.append(entityOf(data[i]));
        runStart = i + 1;
    }
    output.append(data + runStart, length - runStart);
}

// A comment ends at "--" and may not end in "-" either, since no escape works inside it.
void requireComment(std::string_view text) {
    if (text.find("--") != std::string_view::npos || (!text.empty() && text.back() == '-')) {
        throw XmlStreamWriterException(
            "Ein Kommentar darf weder \"--\" enthalten noch auf \"-\" enden");
    }
}

}  // namespace qern::util::xml::detail
