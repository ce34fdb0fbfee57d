/*
 * Converts text between ISO-8859-15 and UTF-8 one character at a time, with the Unicode code point
 * as the step between. Both directions share one table of the bytes that differ from ISO-8859-1;
 * every other byte equals its code point. The way to UTF-8 can't fail, while the way back stops at
 * the first malformed sequence or character without a byte, leaving in the output what came before
 * it.
 */
#include "tools/terminal/Latin9.h"

#include <cstdint>

namespace qern::tools {

namespace {

// The eight places where ISO-8859-15 differs from ISO-8859-1.
struct Difference {
    unsigned char byte;
    std::uint32_t code;
};
constexpr Difference kDifferences[] = {
    {0xA4, 0x20AC}, {0xA6, 0x0160}, {0xA8, 0x0161}, {0xB4, 0x017D},
    {0xB8, 0x017E}, {0xBC, 0x0152}, {0xBD, 0x0153}, {0xBE, 0x0178},
};

std::uint32_t codeOf(unsigned char byte) {
    for (const Difference& d : kDifferences) {
        if (d.byte == byte) return d.code;
    }
    return byte;
}

bool byteOf(std::uint32_t code, char& byte) {
    for (const Difference& d : kDifferences) {
        if (d.code == code) {
            byte = static_cast<char>(d.byte);
            return true;
        }
        // The table gives this byte to another character: 0xA4 is the euro sign here, so the
        // currency sign U+00A4 can't be represented.
        if (d.byte == code) return false;
    }
    if (code > 0xFF) return false;
    byte = static_cast<char>(code);
    return true;
}

void appendUtf8(std::uint32_t code, std::string& out) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        // Three bytes are enough, since codeOf gives nothing above 0x20AC, which becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

std::string latin9ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        appendUtf8(codeOf(static_cast<unsigned char>(c)), out);
    return out;
}

bool utf8ToLatin9(const std::string& text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::uint32_t code = 0;
        std::size_t extra = 0;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            code = lead & 0x1F;
            extra = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0F;
            extra = 2;
        } else {
            // A four-byte sequence stands for a character above U+FFFF, which has no byte here; a
            // stray continuation byte is refused too.
            return false;
        }
        if (i + extra >= text.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        char byte = 0;
        if (!byteOf(code, byte)) return false;
        out += byte;
        i += extra + 1;
    }
    return true;
}

}  // namespace qern::tools
