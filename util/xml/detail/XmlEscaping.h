#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qern::util::xml::detail {

/// What a byte is to a context of the stream writer: written as it is, escaped, or refused.
enum class ByteKind : unsigned char { Plain, Escaped, Forbidden };

/// The kind of every byte in one context.
struct ByteKinds {
    ByteKind kinds[256];
    ByteKind operator()(char c) const { return kinds[static_cast<unsigned char>(c)]; }
};

/// The refused bytes are the C0 controls but tab, line feed and carriage return, which no
/// XML 1.0 document may hold, escaped or not; in every ASCII-based encoding they are those
/// characters. `escaped` lists the bytes the context writes as entities.
constexpr ByteKinds byteKinds(const char* escaped) {
    ByteKinds bytes{};
    for (int c = 0; c < 0x20; ++c) {
        if (c != '\t' && c != '\n' && c != '\r') bytes.kinds[c] = ByteKind::Forbidden;
    }
    for (; *escaped != '\0'; ++escaped)
        bytes.kinds[static_cast<unsigned char>(*escaped)] = ByteKind::Escaped;
    return bytes;
}

/// Comments, CDATA sections, instructions, the DOCTYPE and raw text: nothing is escaped.
inline constexpr ByteKinds verbatimBytes = byteKinds("");
inline constexpr ByteKinds textBytes = byteKinds("&<>");
inline constexpr ByteKinds attributeBytes = byteKinds("&<>\"");

/// The rest of `checkBytes` from `from`, the first byte that is not plain: throws
/// `XmlStreamWriterException` "Zeichen 0xNN ist in XML nicht erlaubt" for the first
/// forbidden byte from there on, and returns `from`.
std::size_t checkBytesFrom(const char* data, std::size_t length, std::size_t from,
                           const ByteKinds& kinds);

/// Checks the whole text before anything of it is written, and returns where the first byte
/// to escape is (`length` when there is none). Most texts hold neither kind of byte and take
/// the first loop alone, which stays inline for them.
inline std::size_t checkBytes(const char* data, std::size_t length, const ByteKinds& kinds) {
    std::size_t i = 0;
    while (i < length && kinds(data[i]) == ByteKind::Plain)
        ++i;
    return i == length ? length : checkBytesFrom(data, length, i, kinds);
}

inline std::size_t checkBytes(std::string_view text, const ByteKinds& kinds) {
    return checkBytes(text.data(), text.size(), kinds);
}

/// Appends `length` bytes from `data` that have passed `checkBytes` with `kinds`, escaping
/// from `firstEscaped` on.
void appendEscaped(std::string& output, const char* data, std::size_t length,
                   std::size_t firstEscaped, const ByteKinds& kinds);

/// Throws `XmlStreamWriterException` for a comment holding "--" or ending in "-".
void requireComment(std::string_view text);

}  // namespace qern::util::xml::detail
