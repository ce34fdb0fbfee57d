/*
 * Takes the minus off before padding, since the zeros would otherwise land in front of it and the
 * sign would count towards the width.
 */
#include "util/PaddedNumber.h"

#include "util/Lexical.h"
#include "util/Text.h"

namespace qern::util {

std::string paddedNumber(std::int64_t value, std::size_t width) {
    std::string digits = trim(toString(value), " \t\r\n");
    const bool negative = startsWith(digits, "-");
    if (negative) digits.erase(0, 1);
    digits = padLeft(digits, width, '0');
    return negative ? "-" + digits : digits;
}

}  // namespace qern::util
