#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#if defined(__GNUC__)
#define QERN_PRINTF_FORMAT(patternIndex, firstArgument) \
    __attribute__((format(printf, patternIndex, firstArgument)))
#else
#define QERN_PRINTF_FORMAT(patternIndex, firstArgument)
#endif

// Operations on 8-bit text, ISO-8859-15 bytes in a std::string. None changes its argument
// unless it says so; each returns a new string.
namespace qern::util {

/// Every byte mapped through the C library's `tolower` (the process's locale); in the
/// classic locale only 'A'..'Z' change.
std::string toLower(const std::string& text);
/// Every byte mapped through the C library's `toupper` (the process's locale).
std::string toUpper(const std::string& text);
/// Negative, 0 or positive as `toLower(a)` sorts before, equal to or after `toLower(b)`,
/// comparing bytes as unsigned values.
int compareIgnoreCase(const std::string& a, const std::string& b);

/// `text` without the leading and trailing bytes that occur in `set`.
std::string trim(const std::string& text, const std::string& set);
/// `text` without the leading bytes that occur in `set`.
std::string trimLeft(const std::string& text, const std::string& set);
/// `text` without the trailing bytes that occur in `set`.
std::string trimRight(const std::string& text, const std::string& set);

/// `text` with every occurrence of `search` replaced, left to right and never
/// overlapping; the inserted replacement is not searched again. An empty `search`
/// changes nothing.
std::string replaceAll(const std::string& text, const std::string& search,
                       const std::string& replacement);
/// `text` with every occurrence of `part` removed, also those that a removal joins
/// together ("aabb" without "ab" is empty). An empty `part` changes nothing.
std::string eraseAll(const std::string& text, const std::string& part);
/// `text` without the bytes that occur in `set`.
std::string eraseChars(const std::string& text, const std::string& set);

bool startsWith(const std::string& text, const std::string& prefix);
bool endsWith(const std::string& text, const std::string& suffix);
/// `text` as it is if it already starts with `prefix`, otherwise `prefix` + `text`.
std::string withPrefix(const std::string& text, const std::string& prefix);
/// `text` as it is if it already ends with `suffix`, otherwise `text` + `suffix`.
std::string withSuffix(const std::string& text, const std::string& suffix);

/// The first `n` bytes, or the whole text if it is shorter.
std::string left(const std::string& text, std::size_t n);
/// The last `n` bytes, or the whole text if it is shorter.
std::string right(const std::string& text, std::size_t n);
/// The text without its first `n` bytes; empty if it is not longer than `n`.
std::string dropLeft(const std::string& text, std::size_t n);
/// The text without its last `n` bytes; empty if it is not longer than `n`.
std::string dropRight(const std::string& text, std::size_t n);

/// The part of `text` before the first `separator`; `text` keeps what follows it. Without a
/// separator the whole text is the part and `text` becomes empty.
std::string takeFirstPart(std::string& text, const std::string& separator);
/// The part of `text` after the last `separator`; `text` keeps what precedes it. Without a
/// separator the whole text is the part and `text` becomes empty.
std::string takeLastPart(std::string& text, const std::string& separator);
/// The pieces between the bytes of `set`, empty ones included: "a,,b" split by "," is
/// "a", "", "b", and an empty text is one empty piece.
std::vector<std::string> split(const std::string& text, const std::string& set);

/// `text` filled up with `fill` in front to `width` bytes; a longer text stays as it is.
std::string padLeft(const std::string& text, std::size_t width, char fill);
/// `text` filled up with `fill` behind to `width` bytes; a longer text stays as it is.
std::string padRight(const std::string& text, std::size_t width, char fill);

/// The position of the first byte that is neither printable ASCII (0x20..0x7E) nor an
/// ISO-8859-15 character from 0xA1 on; tab, line feed and carriage return are allowed only
/// with `allowLineBreaks`. No position when every byte is allowed.
std::optional<std::size_t> findInvalidCharacter(const std::string& text, bool allowLineBreaks);
/// Only the bytes A-Z, a-z and 0-9 of `text`.
std::string lettersAndDigits(const std::string& text);
/// As `lettersAndDigits`, keeping also the German umlauts and sharp s of ISO-8859-15.
std::string lettersDigitsAndUmlauts(const std::string& text);
/// The sum of the digit values of the bytes '0'..'9' in `text`; other bytes are ignored.
std::int64_t sumOfDigits(const std::string& text);

/// A number text trimmed of blanks, tabs and line breaks, with one sign removed (a "-"
/// kept in front) and its leading zeros dropped; "0" stands in for an empty integer part:
/// "-007,5" gives "-7,5", "000" gives "0", "0,5" stays "0,5".
std::string stripLeadingZeros(const std::string& text);

/// "{ leer! }" for no element, a single element as it is, otherwise the elements separated
/// by ", " with the last one joined by " oder ": "a, b oder c".
std::string joinAlternatives(const std::vector<std::string>& alternatives);

/// `pattern` formatted as printf does; empty when `pattern` is null, when the result is
/// empty or longer than `maxLength` bytes, or when the arguments cannot be formatted.
std::string formatString(std::size_t maxLength, const char* pattern, ...) QERN_PRINTF_FORMAT(2, 3);

}  // namespace qern::util
