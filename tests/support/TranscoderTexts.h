#pragma once

#include <string>

namespace qern::testing {

// The parser's refusal of a character that ISO-8859-15 lacks, as its transcoder words it:
// ICU's (Linux) names no character (0x0), the Windows transcoder of the target names the
// first one it could not convert.
inline std::string notInLatin9([[maybe_unused]] const char* character) {
#ifdef _WIN32
    const char* named = character;
#else
    const char* named = "0x0";
#endif
    return std::string("char ") + named + " is not representable in 'ISO-8859-15' encoding";
}

}  // namespace qern::testing
