/*
 * Recodes text byte by byte, first into a code point and then into one to three UTF-8 bytes. Every
 * byte value maps to something, so no input is refused.
 */
#include "host/Terminal.h"

namespace qern::plugin2::host {

namespace {

// The eight places where ISO-8859-15 differs from ISO-8859-1.
char32_t latin9CodePoint(unsigned char byte) {
    switch (byte) {
        case 0xA4:
            return U'\u20AC';
        case 0xA6:
            return U'\u0160';
        case 0xA8:
            return U'\u0161';
        case 0xB4:
            return U'\u017D';
        case 0xB8:
            return U'\u017E';
        case 0xBC:
            return U'\u0152';
        case 0xBD:
            return U'\u0153';
        case 0xBE:
            return U'\u0178';
        default:
            return byte;
    }
}

}  // namespace

std::string latin9ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where `char` is signed, bytes from 0x80 up are negative; the cast brings them back to
        // 128 to 255.
        const char32_t cp = latin9CodePoint(static_cast<unsigned char>(c));
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            // 0xE4 becomes C3 A4.
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            // Only the euro sign gets here: U+20AC becomes E2 82 AC.
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

}  // namespace qern::plugin2::host
