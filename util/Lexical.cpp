/*
 * Converts numbers and truth values to and from text with a German decimal comma. Doubles go out
 * through a stream and have their point replaced; text comes in through `boost::lexical_cast`,
 * once the decimal comma is what the converter expects. Where a reader refuses text itself, it
 * throws the converter's own exception type, so callers and the overload with a default value meet
 * a single family of errors.
 */
#include "util/Lexical.h"

#include "util/NumberText.h"
#include "util/Text.h"

#include <boost/lexical_cast.hpp>

#include <algorithm>
#include <initializer_list>
#include <locale>

namespace qern::util {
namespace {

// The converter reads the decimal point of the process's global locale.
std::string withLocaleDecimalPoint(const std::string& text) {
    const char point = std::use_facet<std::numpunct<char>>(std::locale()).decimal_point();
    return replaceAll(text, ",", std::string(1, point));
}

bool isOneOf(const std::string& word, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(),
                       [&word](const char* candidate) { return word == candidate; });
}

}  // namespace

std::string toString(double value) {
    std::ostringstream stream;
    stream.exceptions(std::ios::badbit);
    stream << value;
    return replaceAll(stream.str(), ".", ",");
}

template <>
std::int32_t fromString<std::int32_t>(const std::string& text) {
    return boost::lexical_cast<std::int32_t>(text);
}

template <>
std::int64_t fromString<std::int64_t>(const std::string& text) {
    return boost::lexical_cast<std::int64_t>(text);
}

template <>
double fromString<double>(const std::string& text) {
    // Refuses texts such as "1.5", "1e5" or "inf" here, since the converter could accept them.
    if (!isDecimalText(text) && !isIntegerText(text)) {
        throw boost::bad_lexical_cast(typeid(std::string), typeid(double));
    }
    // Under a locale with a decimal point, " ,5 " becomes "0,5" and then "0.5".
    return boost::lexical_cast<double>(withLocaleDecimalPoint(normalizeNumber(text)));
}

template <>
float fromString<float>(const std::string& text) {
    return boost::lexical_cast<float>(withLocaleDecimalPoint(text));
}

template <>
bool fromString<bool>(const std::string& text) {
    const std::string word = toLower(text);
    if (isOneOf(word, {"true", "yes", "ja", "ok", "1"})) return true;
    if (isOneOf(word, {"false", "no", "nein", "0"})) return false;
    throw boost::bad_lexical_cast(typeid(std::string), typeid(bool));
}

}  // namespace qern::util
