#include "util/Text.h"

#include <boost/algorithm/string/replace.hpp>

#include <cctype>

namespace qern::util {

std::string toLower(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        result.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return result;
}

std::string trim(const std::string& text, const std::string& set) {
    if (set.empty()) return text;
    const auto first = text.find_first_not_of(set);
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(set);
    return text.substr(first, last - first + 1);
}

std::string replaceAll(const std::string& text, const std::string& search,
                       const std::string& replacement) {
    if (search.empty()) return text;
    return boost::algorithm::replace_all_copy(text, search, replacement);
}

}  // namespace qern::util
