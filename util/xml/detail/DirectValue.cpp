#include "util/xml/detail/DirectValue.h"

#include "util/xml/detail/CharacterCodec.h"
#include "util/xml/detail/XmlValueTranscoder.h"

#include <array>
#include <cstdint>
#include <string>

namespace qern::util::xml::detail {

namespace {

using Charset = XmlValueTranscoder::Charset;

enum class ByteKind : std::uint8_t { Plain, Close, Ampersand, CarriageReturn, High, Refused };

// What each byte is to character data in every encoding handled here: below 0x80 they all
// are ASCII.
constexpr std::array<ByteKind, 256> byteKinds() {
    std::array<ByteKind, 256> kinds{};
    for (unsigned byte = 0; byte < 0x20; ++byte)
        kinds[byte] = ByteKind::Refused;
    kinds['\t'] = ByteKind::Plain;
    kinds['\n'] = ByteKind::Plain;
    kinds['\r'] = ByteKind::CarriageReturn;
    kinds['<'] = ByteKind::Refused;
    kinds['&'] = ByteKind::Ampersand;
    kinds['>'] = ByteKind::Close;
    for (unsigned byte = 0x80; byte < 0x100; ++byte)
        kinds[byte] = ByteKind::High;
    return kinds;
}

constexpr std::array<ByteKind, 256> kByteKinds = byteKinds();

int digitValue(std::uint32_t byte, std::uint32_t radix) {
    if (byte >= '0' && byte <= '9') return static_cast<int>(byte - '0');
    if (radix != 16) return -1;
    if (byte >= 'a' && byte <= 'f') return static_cast<int>(byte - 'a' + 10);
    if (byte >= 'A' && byte <= 'F') return static_cast<int>(byte - 'A' + 10);
    return -1;
}

// "&#" digits ";" or "&#x" hex digits ";" from `at`, the "#". Longer numbers than any
// character needs are left to the parse, so that no sum can overflow here.
bool characterReference(const unsigned char* bytes, std::uint32_t length, std::uint32_t& at,
                        std::uint32_t& c) {
    constexpr std::uint32_t kMostDigits = 8;
    std::uint32_t i = at + 1;
    std::uint32_t radix = 10;
    if (i < length && bytes[i] == 'x') {
        radix = 16;
        ++i;
    }
    const std::uint32_t first = i;
    c = 0;
    for (; i < length && bytes[i] != ';'; ++i) {
        const int digit = digitValue(bytes[i], radix);
        if (digit < 0 || i - first >= kMostDigits) return false;
        c = c * radix + static_cast<std::uint32_t>(digit);
    }
    if (i == length || i == first || !isXmlCharacter(c)) return false;
    at = i + 1;
    return true;
}

struct Predefined {
    const char* name;
    std::uint32_t length;
    char character;
};

constexpr Predefined kPredefined[] = {
    {"amp", 3, '&'}, {"lt", 2, '<'}, {"gt", 2, '>'}, {"quot", 4, '"'}, {"apos", 4, '\''},
};

// A predefined name from `at`, the byte after "&". A document may declare these names too,
// and the parse then resolves them by its declarations.
bool entityReference(const unsigned char* bytes, std::uint32_t length, std::uint32_t& at,
                     const XmlDeclaredEntities* entities, std::uint32_t& c) {
    for (const Predefined& p : kPredefined) {
        if (length - at <= p.length || bytes[at + p.length] != ';') continue;
        bool same = true;
        for (std::uint32_t k = 0; k < p.length && same; ++k)
            same = bytes[at + k] == static_cast<unsigned char>(p.name[k]);
        if (!same) continue;
        if (entities != nullptr && entities->declarations.count(p.name) != 0) return false;
        c = static_cast<unsigned char>(p.character);
        at += p.length + 1;
        return true;
    }
    return false;
}

bool reference(const unsigned char* bytes, std::uint32_t length, std::uint32_t& at,
               const XmlDeclaredEntities* entities, std::uint32_t& c) {
    ++at;
    if (at < length && bytes[at] == '#') return characterReference(bytes, length, at, c);
    return entityReference(bytes, length, at, entities, c);
}

}  // namespace

bool resolveDirectly(const char* start, std::uint32_t length, const XmlValueTranscoder& transcoder,
                     const XmlDeclaredEntities* entities, std::string& value,
                     std::uint32_t plainUpTo) {
    const Charset source = transcoder.sourceCharset();
    const Charset output = transcoder.outputCharset();
    if (source == Charset::Other || output == Charset::Other) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(start);
    std::uint32_t at = transcoder.plainRunEnd(bytes, plainUpTo, length);
    // Most values are such a run, which is their value. Made in place and moved, which for
    // the short values most are costs less than an assignment.
    if (at == length) {
        value = std::string(start, length);
        return true;
    }
    value.clear();
    value.reserve(length);
    // Bytes from `copied` on stand for themselves and go out in one piece.
    std::uint32_t copied = 0;
    const auto flush = [&](std::uint32_t to) { value.append(start + copied, to - copied); };
    for (; at < length; at = transcoder.plainRunEnd(bytes, at, length)) {
        switch (kByteKinds[bytes[at]]) {
            case ByteKind::Plain:
                ++at;
                break;
            case ByteKind::Close:
                if (at >= 2 && bytes[at - 1] == ']' && bytes[at - 2] == ']') return false;
                ++at;
                break;
            case ByteKind::CarriageReturn:
                flush(at);
                value.push_back('\n');
                ++at;
                if (at < length && bytes[at] == '\n') ++at;
                copied = at;
                break;
            case ByteKind::Ampersand: {
                flush(at);
                std::uint32_t c = 0;
                if (!reference(bytes, length, at, entities, c) || !encode(output, c, value)) {
                    return false;
                }
                copied = at;
                break;
            }
            case ByteKind::High: {
                if (transcoder.keepsHighByte(bytes[at])) {
                    ++at;
                    break;
                }
                const std::uint32_t from = at;
                std::uint32_t c = 0;
                if (!decode(source, bytes, length, at, c)) return false;
                // A sequence checked as UTF-8 stays as it is in UTF-8.
                if (source == Charset::Utf8 && output == Charset::Utf8) break;
                flush(from);
                if (!encode(output, c, value)) return false;
                copied = at;
                break;
            }
            default:
                return false;
        }
    }
    flush(length);
    return true;
}

}  // namespace qern::util::xml::detail
