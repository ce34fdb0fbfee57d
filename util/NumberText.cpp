/*
 * Writes, checks and tidies number texts in German notation. The checks and `normalizeNumber`
 * share one set of blanks and one way of splitting off the sign, so they agree on where a number
 * begins. They work on text alone; conversion to a value is left to `fromString`, which calls back
 * into these functions for doubles.
 */
#include "util/NumberText.h"

#include "util/Lexical.h"
#include "util/Text.h"

#include <cstdio>

namespace qern::util {
namespace {

const std::string blanks = " \t\r\n";

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The trimmed text without one leading sign, trimmed again.
std::string unsignedPart(const std::string& text) {
    std::string rest = trim(text, blanks);
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) rest = trim(rest.substr(1), blanks);
    return rest;
}

}  // namespace

std::string formatDecimal(double value, int precision) {
    // The first call only measures. The buffer has one character more for the terminating null,
    // which the last resize cuts off.
    const int length = std::snprintf(nullptr, 0, "%.*f", precision, value);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%.*f", precision, value);
    text.resize(static_cast<std::size_t>(length));
    return replaceAll(text, ".", ",");
}

bool isDecimalText(const std::string& text) {
    // Blank text has to be refused here, since the loop below would find nothing wrong with it.
    if (trim(text, blanks).empty()) return false;
    bool commaSeen = false;
    for (const char c : unsignedPart(text)) {
        if (c == ',' && !commaSeen) {
            commaSeen = true;
        } else if (!isDigit(c)) {
            return false;
        }
    }
    return true;
}

bool isIntegerText(const std::string& text) {
    const std::string rest = unsignedPart(text);
    if (rest.empty()) return false;
    for (const char c : rest) {
        if (!isDigit(c)) return false;
    }
    return true;
}

bool hasTwoDecimals(const std::string& text) {
    if (!isDecimalText(text)) return false;
    const std::string trimmed = trim(text, blanks);
    // The size test keeps the index in range. ",50" passes, while "12,5" does not.
    return trimmed.size() >= 3 && trimmed[trimmed.size() - 3] == ',';
}

std::string normalizeNumber(const std::string& text) {
    const std::string trimmed = trim(text, blanks);
    const bool negative = !trimmed.empty() && trimmed[0] == '-';
    std::string rest = unsignedPart(trimmed);
    // A lone sign leaves nothing here, so "-" stays "-"; "- ,5" becomes "-0,5".
    if (!rest.empty() && !isDigit(rest[0])) rest.insert(0, "0");
    return negative ? "-" + rest : rest;
}

bool isTrue(const std::string& text) {
    return fromString(text, false);
}

}  // namespace qern::util
