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

/// The whole of `text` as a value of `T`: for integers an optional sign and decimal
/// digits, nothing else. Throws `boost::bad_lexical_cast` (a `std::bad_cast`) otherwise.
template <typename T = std::int32_t>
T fromString(const std::string& text);

template <>
std::int32_t fromString<std::int32_t>(const std::string& text);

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
