#pragma once

#include <string>

namespace qern::tools {

/// ISO-8859-15 text as UTF-8, for the terminal.
std::string latin9ToUtf8(const std::string& text);

/// UTF-8 text (as the terminal gives arguments) as ISO-8859-15. Returns false when the text
/// is not UTF-8 or holds a character that ISO-8859-15 can't represent.
bool utf8ToLatin9(const std::string& text, std::string& out);

}  // namespace qern::tools
