#pragma once

#include <cstddef>
#include <string_view>

namespace qern::util::xml::detail {

/// Names as a namespace-aware reader takes them, judged on their ASCII bytes: letters,
/// digits and "_-.", not starting with a digit, "-" or ".", and a colon only between a
/// prefix and a local name. Bytes above 127 are the encoding's business, which the writer
/// does not know, and pass.
inline constexpr unsigned char notInName = 1;
inline constexpr unsigned char notFirst = 2;
inline constexpr unsigned char colon = 4;

struct NameBytes {
    unsigned char flags[256];
    unsigned char operator()(char c) const { return flags[static_cast<unsigned char>(c)]; }
};

constexpr NameBytes nameBytes() {
    NameBytes bytes{};
    for (int c = 0; c < 0x80; ++c) {
        const bool letter = c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool inner = c == '-' || c == '.' || (c >= '0' && c <= '9');
        bytes.flags[c] = letter ? 0 : inner ? notFirst : notInName;
    }
    bytes.flags[static_cast<unsigned char>(':')] = notFirst | colon;
    return bytes;
}

inline constexpr NameBytes nameFlags = nameBytes();

/// Whether the colons of `name`, which holds one at least, are what a qualified name may
/// hold: one, between a prefix and a local name that starts as a name does.
bool isPrefixedName(std::string_view name);

/// Every element name passes here: the flags of its bytes are gathered in one pass without
/// a branch, and only a name with a colon is looked at again. With `prefixed` false the name
/// must be a local name.
inline bool isName(std::string_view name, bool prefixed) {
    if (name.empty() || nameFlags(name[0]) != 0) return false;
    unsigned char flags = 0;
    for (std::size_t i = 1; i < name.size(); ++i)
        flags |= nameFlags(name[i]);
    if ((flags & notInName) != 0) return false;
    if ((flags & colon) == 0) return true;
    return prefixed && isPrefixedName(name);
}

inline bool isLocalName(std::string_view name) {
    return isName(name, false);
}

/// Each refusal throws `XmlStreamWriterException` "Ung\xFCltiger XML-Name: "NAME"", with the
/// name as it would be written.
[[noreturn]] void throwInvalidName(std::string_view written);

/// A local name, or a prefix, a colon and a local name.
inline void requireName(std::string_view name) {
    if (!isName(name, true)) throwInvalidName(name);
}

/// For the forms that write the colon whatever the prefix is.
void requirePrefixedName(std::string_view prefix, std::string_view localName);

/// For the forms that leave the colon out with an empty prefix.
inline void requireOptionallyPrefixedName(std::string_view prefix, std::string_view localName) {
    if (prefix.empty()) {
        requireName(localName);
    } else {
        requirePrefixedName(prefix, localName);
    }
}

/// An instruction target is a local name.
inline void requireTarget(std::string_view target) {
    if (!isLocalName(target)) throwInvalidName(target);
}

}  // namespace qern::util::xml::detail
