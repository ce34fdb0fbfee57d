/*
 * Converts single characters between bytes and code points for the few encodings it knows. decode
 * reads one character and moves the position past it, encode appends one to a string, and
 * isXmlCharacter is the range check that the UTF-8 decoder applies too. A false result means the
 * character can't be handled here, and then neither the position nor the output string has
 * changed.
 */
#include "util/xml/detail/CharacterCodec.h"

#include "util/xml/detail/Transcoding.h"
#include "util/xml/detail/XmlValueTranscoder.h"

namespace qern::util::xml::detail {

namespace {

using Charset = XmlValueTranscoder::Charset;

// ISO 8859-15 differs from ISO 8859-1 in these eight positions; any other byte is its own code
// point.
std::uint32_t latin9Character(std::uint32_t byte) {
    switch (byte) {
        case 0xA4:
            return 0x20AC;
        case 0xA6:
            return 0x0160;
        case 0xA8:
            return 0x0161;
        case 0xB4:
            return 0x017D;
        case 0xB8:
            return 0x017E;
        case 0xBC:
            return 0x0152;
        case 0xBD:
            return 0x0153;
        case 0xBE:
            return 0x0178;
        default:
            return byte;
    }
}

// A continuation byte yields its low six bits, at most 0x3F. 0x100 lies outside that range and
// marks any other byte.
std::uint32_t continuation(const unsigned char* bytes, std::uint32_t at) {
    return (bytes[at] & 0xC0) == 0x80 ? bytes[at] & 0x3Fu : 0x100u;
}

// Only the shortest form of a scalar value is taken: whatever else the parser's decoder
// might make of a byte sequence, it is for the parse to decide.
bool decodeUtf8(const unsigned char* bytes, std::uint32_t length, std::uint32_t& at,
                std::uint32_t& c) {
    const std::uint32_t lead = bytes[at];
    std::uint32_t count = 0;
    std::uint32_t least = 0;
    // 0xC0 and 0xC1 could only start overlong forms of ASCII, 0x80 to 0xBF are continuation bytes,
    // and leads from 0xF5 on would exceed U+10FFFF, so all of them end in the last branch.
    if (lead >= 0xC2 && lead < 0xE0) {
        count = 1;
        c = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        count = 2;
        c = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF5) {
        count = 3;
        c = lead & 0x07;
        least = 0x10000;
    } else {
        return false;
    }
    // The difference counts the lead byte too: a three-byte form (count 2) with two bytes left is
    // cut off. The caller keeps at below length, or the subtraction would wrap.
    if (length - at <= count) return false;
    for (std::uint32_t k = 1; k <= count; ++k) {
        const std::uint32_t bits = continuation(bytes, at + k);
        if (bits > 0x3F) return false;
        // For E2 82 AC, c goes from 0x02 to 0x82 to 0x20AC.
        c = (c << 6) | bits;
    }
    // E0 80 80 passes the loop but gives 0, below 0x800, and is refused as overlong. Encoded
    // surrogates fail the second test.
    if (c < least || !isXmlCharacter(c)) return false;
    at += count + 1;
    return true;
}

}  // namespace

bool isXmlCharacter(std::uint32_t c) {
    if (c < 0x20) return c == '\t' || c == '\n' || c == '\r';
    if (c < 0xD800) return true;
    if (c < 0xE000) return false;
    if (c < 0xFFFE) return true;
    // Below 0x10000 only U+FFFE and U+FFFF get this far, and the first comparison refuses them.
    return c >= 0x10000 && c <= 0x10FFFF;
}

bool decode(Charset source, const unsigned char* bytes, std::uint32_t length, std::uint32_t& at,
            std::uint32_t& c) {
    switch (source) {
        case Charset::Latin1:
            // The single-byte cases read without looking at length, so at must already be inside
            // the range.
            c = bytes[at++];
            return true;
        case Charset::Latin9:
            c = latin9Character(bytes[at++]);
            return true;
        case Charset::Utf8:
            return decodeUtf8(bytes, length, at, c);
        default:
            return false;
    }
}

// The UTF-8 case does not test c for surrogates or an upper limit; callers pass characters that
// were decoded or checked before.
bool encode(Charset output, std::uint32_t c, std::string& out) {
    switch (output) {
        case Charset::Ascii:
            if (c >= 0x80) return false;
            out.push_back(static_cast<char>(c));
            return true;
        case Charset::Latin1:
            if (c > 0xFF) return false;
            out.push_back(static_cast<char>(c));
            return true;
        case Charset::Latin9: {
            const int byte = iso885915Byte(c);
            if (byte < 0) return false;
            out.push_back(static_cast<char>(byte));
            return true;
        }
        case Charset::Utf8:
            if (c < 0x80) {
                out.push_back(static_cast<char>(c));
            } else if (c < 0x800) {
                out.push_back(static_cast<char>(0xC0 | (c >> 6)));
                out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            } else if (c < 0x10000) {
                // U+20AC splits into 0x2, 0x02 and 0x2C, which gives E2 82 AC.
                out.push_back(static_cast<char>(0xE0 | (c >> 12)));
                out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
                out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            } else {
                out.push_back(static_cast<char>(0xF0 | (c >> 18)));
                out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
                out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
                out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            }
            return true;
        default:
            return false;
    }
}

}  // namespace qern::util::xml::detail
