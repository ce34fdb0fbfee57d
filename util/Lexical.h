#pragma once

#include <cstdint>
#include <ios>
#include <sstream>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace qern::util {

/// The plain decimal text of an integer, or "true"/"false" for a truth value, as a
/// string stream in the process's global locale writes it.
template <typename T>
std::string toString(const T& value) {
    static_assert(std::is_integral_v<T>, "toString takes integers and truth values");
    std::ostringstream stream;
    stream.exceptions(std::ios::badbit);
    if constexpr (std::is_same_v<T, bool>) stream << std::boolalpha;
    stream << value;
    return stream.str();
}

inline std::string toString(std::int32_t value) {
    return toString<std::int32_t>(value);
}

/// A stream's default text of a double (six significant digits, fixed or exponent form,
/// whichever is shorter) with a decimal comma: 1.5 gives "1,5", 1e+07 stays "1e+07".
std::string toString(double value);

/// The whole of `text` as a value of `T`: for integers an optional sign and decimal
/// digits, nothing else. Throws `boost::bad_lexical_cast` (a `std::bad_cast`) otherwise.
template <typename T = std::int32_t>
T fromString(const std::string& text);

template <>
std::int32_t fromString<std::int32_t>(const std::string& text);

/// The same rules for 64 bits.
template <>
std::int64_t fromString<std::int64_t>(const std::string& text);

/// A German decimal text ("-1,5", " 12 ", ",5"; see `isDecimalText`) as a double. A point is
/// no decimal separator here, so "1.5" throws `boost::bad_lexical_cast`, as does any text
/// that is not a decimal text.
template <>
double fromString<double>(const std::string& text);

/// The text with its decimal comma read as a point, converted as it stands: no trimming and
/// no checks of its own, so the converter's words for infinity and not-a-number pass.
template <>
float fromString<float>(const std::string& text);

/// true for "true", "yes", "ja", "ok", "1" and false for "false", "no", "nein", "0", in any
/// case but not trimmed; any other text throws `boost::bad_lexical_cast`.
template <>
bool fromString<bool>(const std::string& text);

/// As `fromString`, but any failure of the bad-cast family gives `defaultValue`.
template <typename T>
T fromString(const std::string& text, T defaultValue) {
    try {
        return fromString<T>(text);
    } catch (const std::bad_cast&) {
        return defaultValue;
    }
}

}  // namespace qern::util
