/*
 * Works on strings byte by byte, so lengths, positions and widths count bytes, and nothing is kept
 * between calls. Most functions build their result from a const argument; takeFirstPart and
 * takeLastPart instead cut a piece off the caller's string, so that repeated calls consume it. The
 * character filters share keepOnly and differ just in the predicate they pass, and
 * stripLeadingZeros starts from trim. Case mapping, and with it compareIgnoreCase, follows the
 * process's locale.
 */
#include "util/Text.h"

#include <boost/algorithm/string/replace.hpp>

#include <cctype>
#include <cstdarg>
#include <cstdio>

namespace qern::util {
namespace {

// Spelled out as ranges instead of std::isalnum, so the answer doesn't change with the locale.
bool isAsciiLetterOrDigit(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Matches single-byte codes, so the text must be in the one-byte encoding: in UTF-8 these letters
// take two bytes, neither of which is listed here.
bool isGermanLetter(unsigned char c) {
    switch (c) {
        case 0xC4:
        case 0xD6:
        case 0xDC:
        case 0xDF:
        case 0xE4:
        case 0xF6:
        case 0xFC:
            return true;
        default:
            return false;
    }
}

// The predicate gets the byte as unsigned char; where char is signed, a byte from 0x80 on would
// otherwise arrive negative and miss comparisons such as c == 0xC4.
template <typename Keep>
std::string keepOnly(const std::string& text, Keep keep) {
    std::string result;
    for (const char c : text) {
        if (keep(static_cast<unsigned char>(c))) result.push_back(c);
    }
    return result;
}

}  // namespace

std::string toLower(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        // std::tolower is defined only for EOF and unsigned char values, hence the inner cast; a
        // negative char would be undefined behaviour.
        result.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return result;
}

std::string toUpper(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        result.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return result;
}

int compareIgnoreCase(const std::string& a, const std::string& b) {
    const int order = toLower(a).compare(toLower(b));
    // Reduces the result to exactly -1, 0 or 1. A text that is a prefix of the other sorts first:
    // "ab" against "ABC" gives -1.
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

std::string trim(const std::string& text, const std::string& set) {
    if (set.empty()) return text;
    const auto first = text.find_first_not_of(set);
    // Empty text, or text made up only of bytes from the set, ends here. Past this line a byte to
    // keep exists, so last is valid and not before first: " ab " gives 1 and 2, hence substr(1,
    // 2).
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(set);
    return text.substr(first, last - first + 1);
}

std::string trimLeft(const std::string& text, const std::string& set) {
    const auto first = text.find_first_not_of(set);
    return first == std::string::npos ? std::string() : text.substr(first);
}

std::string trimRight(const std::string& text, const std::string& set) {
    const auto last = text.find_last_not_of(set);
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

std::string replaceAll(const std::string& text, const std::string& search,
                       const std::string& replacement) {
    if (search.empty()) return text;
    return boost::algorithm::replace_all_copy(text, search, replacement);
}

std::string eraseAll(const std::string& text, const std::string& part) {
    std::string result = text;
    if (part.empty()) return result;
    // An occurrence that a removal creates spans the place of the removal, and nothing
    // before it matched; so the search may resume just short of that place instead of at the
    // start, with the same result.
    std::size_t at = result.find(part);
    while (at != std::string::npos) {
        result.erase(at, part.size());
        // Steps back by part.size() - 1, or to 0 where the unsigned subtraction would wrap. For
        // "aabb" without "ab", the match at 1 leaves "ab"; the search resumes at 1 - 1 = 0 and
        // finds the joined occurrence.
        at = result.find(part, at >= part.size() - 1 ? at - (part.size() - 1) : 0);
    }
    return result;
}

std::string eraseChars(const std::string& text, const std::string& set) {
    return keepOnly(text, [&set](unsigned char c) {
        return set.find(static_cast<char>(c)) == std::string::npos;
    });
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::string& text, const std::string& suffix) {
    // The size test must come first: with a longer suffix the subtraction would wrap and compare
    // would throw std::out_of_range.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string withPrefix(const std::string& text, const std::string& prefix) {
    return startsWith(text, prefix) ? text : prefix + text;
}

std::string withSuffix(const std::string& text, const std::string& suffix) {
    return endsWith(text, suffix) ? text : text + suffix;
}

std::string left(const std::string& text, std::size_t n) {
    return text.substr(0, n);
}

std::string right(const std::string& text, std::size_t n) {
    // The test keeps text.size() - n from wrapping when n exceeds the length.
    return n >= text.size() ? text : text.substr(text.size() - n);
}

std::string dropLeft(const std::string& text, std::size_t n) {
    return n >= text.size() ? std::string() : text.substr(n);
}

std::string dropRight(const std::string& text, std::size_t n) {
    return n >= text.size() ? std::string() : text.substr(0, text.size() - n);
}

// The separator is dropped from both sides, so "a" and "a;" split at ";" both give "a" and leave
// the text empty; a caller can't tell them apart. A loop needs a non-empty separator, since an
// empty one is found at 0 and removes nothing.
std::string takeFirstPart(std::string& text, const std::string& separator) {
    const auto at = text.find(separator);
    std::string part;
    if (at == std::string::npos) {
        part.swap(text);
    } else {
        part = text.substr(0, at);
        text.erase(0, at + separator.size());
    }
    return part;
}

std::string takeLastPart(std::string& text, const std::string& separator) {
    const auto at = text.rfind(separator);
    std::string part;
    if (at == std::string::npos) {
        part.swap(text);
    } else {
        // Copy the tail before erasing it. "a.b.c" split at "." gives "c" and leaves "a.b", the
        // separator going with the tail.
        part = text.substr(at + separator.size());
        text.erase(at);
    }
    return part;
}

std::vector<std::string> split(const std::string& text, const std::string& set) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const auto at = text.find_first_of(set, start);
        if (at == std::string::npos) break;
        pieces.push_back(text.substr(start, at - start));
        // After a delimiter at the very end, start equals text.size(); the next search fails and
        // the final substr adds an empty piece, so "a," gives "a" and "".
        start = at + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

std::string padLeft(const std::string& text, std::size_t width, char fill) {
    return text.size() >= width ? text : std::string(width - text.size(), fill) + text;
}

std::string padRight(const std::string& text, std::size_t width, char fill) {
    return text.size() >= width ? text : text + std::string(width - text.size(), fill);
}

std::optional<std::size_t> findInvalidCharacter(const std::string& text, bool allowLineBreaks) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The gap between the two ranges rejects 0x7F to 0xA0: DEL, the upper control codes and
        // the no-break space.
        const bool allowed = (c >= 0x20 && c <= 0x7E) || c >= 0xA1 ||
                             (allowLineBreaks && (c == '\t' || c == '\n' || c == '\r'));
        if (!allowed) return i;
    }
    return std::nullopt;
}

std::string lettersAndDigits(const std::string& text) {
    return keepOnly(text, isAsciiLetterOrDigit);
}

std::string lettersDigitsAndUmlauts(const std::string& text) {
    return keepOnly(text,
                    [](unsigned char c) { return isAsciiLetterOrDigit(c) || isGermanLetter(c); });
}

std::int64_t sumOfDigits(const std::string& text) {
    std::int64_t sum = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9') sum += c - '0';
    }
    return sum;
}

std::string stripLeadingZeros(const std::string& text) {
    std::string rest = trim(text, " \t\r\n");
    // Noted before the sign is erased, as the sign is put back only at the end; "-000" therefore
    // gives "-0".
    const bool negative = !rest.empty() && rest[0] == '-';
    if (!rest.empty() && (rest[0] == '-' || rest[0] == '+')) rest.erase(0, 1);
    const auto firstNonZero = rest.find_first_not_of('0');
    // With nothing but zeros left, the whole rest goes and the next line supplies the "0". "0,5"
    // shrinks to ",5" and gets its zero back the same way; "007,5" loses two bytes and needs none.
    rest.erase(0, firstNonZero == std::string::npos ? rest.size() : firstNonZero);
    if (rest.empty() || rest[0] == ',') rest.insert(0, "0");
    return negative ? "-" + rest : rest;
}

std::string joinAlternatives(const std::vector<std::string>& alternatives) {
    if (alternatives.empty()) return "{ leer! }";
    std::string result = alternatives.front();
    for (std::size_t i = 1; i < alternatives.size(); ++i) {
        // The joint depends on the element that follows it, so two elements give "a oder b"
        // without a comma.
        result += i + 1 == alternatives.size() ? " oder " : ", ";
        result += alternatives[i];
    }
    return result;
}

std::string formatString(std::size_t maxLength, const char* pattern, ...) {
    if (pattern == nullptr) return {};
    std::va_list arguments;
    va_start(arguments, pattern);
    std::va_list again;
    // The measuring call uses up its argument list, so the writing call needs a copy taken
    // beforehand.
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, pattern, arguments);
    va_end(arguments);
    std::string result;
    // A negative length reports a formatting error. A text over the limit gives an empty result,
    // not a shortened one.
    if (length > 0 && static_cast<std::size_t>(length) <= maxLength) {
        // One byte more than the text, because vsnprintf also writes a terminating null; the
        // second resize cuts it off.
        result.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(result.data(), result.size(), pattern, again);
        result.resize(static_cast<std::size_t>(length));
    }
    va_end(again);
    return result;
}

}  // namespace qern::util
