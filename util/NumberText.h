#pragma once

#include <string>

namespace qern::util {

/// `value` in fixed-point notation with `precision` digits after a decimal comma, without
/// grouping: (1234.5, 1) gives "1234,5". Any magnitude and precision is written in full; a
/// negative precision means six digits, as in printf.
std::string formatDecimal(double value, int precision);

/// Whether `text`, trimmed of blanks, tabs and line breaks, is a plain German decimal: one
/// optional sign (blanks may follow it), then digits with at most one decimal comma. A lone
/// sign or a lone comma passes; a point never does.
bool isDecimalText(const std::string& text);

/// Whether `text`, trimmed as for `isDecimalText`, is an optional sign and at least one digit.
bool isIntegerText(const std::string& text);

/// `isDecimalText`, with the comma third from the end of the trimmed text ("12,50").
bool hasTwoDecimals(const std::string& text);

/// The trimmed number text with a "-" kept, a "+" dropped, and a "0" put before a leading
/// comma: " -,5 " gives "-0,5". The text is not checked.
std::string normalizeNumber(const std::string& text);

/// Whether `text` is one of the words that `fromString<bool>` reads as true.
bool isTrue(const std::string& text);

}  // namespace qern::util
