#pragma once

#include "util/xml/Transcoding.h"
#include "util/xml/XmlErrors.h"

#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XercesDefs.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace qern::util::xml {

/// The ISO-8859-15 transcoder of the calling thread, which lives as long as the thread. The
/// first call of the process, from any thread, initialises the XML platform, which is never
/// terminated. Throws as `setUpXmlPlatform` says.
xercesc::XMLTranscoder* sharedTranscoder();

/// A 0-terminated parser string as ISO-8859-15 text; null and "" give "". Strict: a
/// character that ISO-8859-15 can't represent throws `XmlTranscodingError`
/// "Fehler beim Transkodieren von Unicode zu ISO-8859-15. ..."; lenient: it becomes "?".
std::string toNarrowString(const XMLCh* text, bool strict = true);

/// `toNarrowString(text, true)` into `out`, reusing its storage; names made only of ASCII
/// (every name of the documents we read) take no detour through the transcoder.
void assignNarrowString(const XMLCh* text, std::string& out);

/// A 0-terminated parser string of fewer than 128 ASCII characters into `out`, which
/// means the same in ISO-8859-15; false, with `out` untouched, for any other text.
bool assignAsciiString(const XMLCh* text, std::string& out);

/// The character at `unit` of a 0-terminated parser string, a surrogate pair joined;
/// `units` tells how many units it took (a lone surrogate is one character of its own).
std::uint32_t characterAt(const XMLCh* unit, std::size_t& units);

/// Whether ISO-8859-1 and ISO-8859-15 give `byte` the same character: they differ in eight
/// bytes (0xA4, 0xA6, 0xA8, 0xB4, 0xB8, 0xBC, 0xBD, 0xBE) and agree in all others.
bool latinBytesAgree(std::uint32_t byte);

/// The byte of the character `c` in ISO-8859-15, or -1 where it has none.
int iso885915Byte(std::uint32_t c);

/// A 0-terminated 16-bit copy of 8-bit text; owns its buffer.
class WideString {
public:
    WideString(std::unique_ptr<XMLCh[]> units, std::size_t length)
        : units_(std::move(units)), length_(length) {}

    const XMLCh* data() const { return units_.get(); }
    std::size_t length() const { return length_; }

private:
    std::unique_ptr<XMLCh[]> units_;
    std::size_t length_;
};

/// ISO-8859-15 bytes as a parser string. Failures of the transcoder pass unchanged.
WideString toWideString(const char* text, std::size_t length);
inline WideString toWideString(const std::string& text) {
    return toWideString(text.data(), text.size());
}

}  // namespace qern::util::xml
