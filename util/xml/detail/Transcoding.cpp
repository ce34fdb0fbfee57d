#include "util/xml/detail/Transcoding.h"

#include "util/Lexical.h"
#include "util/Text.h"
#include "util/xml/XmlErrors.h"
#include "util/xml/detail/XmlProcessState.h"

#include <xercesc/util/XMLExceptMsgs.hpp>
#include <xercesc/util/XMLException.hpp>

#include <cstdint>
#include <new>
#include <stdexcept>

namespace qern::util::xml {

namespace {

using xercesc::XMLTranscoder;

[[noreturn]] void throwUnrepresentable(std::uint32_t c) {
    // The parser library's own text for this failure names a character next to the one at
    // fault; this one names it.
    throw XmlTranscodingError(
        std::string("Fehler beim Transkodieren von Unicode zu ") + kIso885915 +
        ". Nachricht: \"char 0x" + formatString(16, "%X", static_cast<unsigned>(c)) +
        " is not representable in '" + kIso885915 + "' encoding\" Fehlercode: " +
        toString(static_cast<int>(xercesc::XMLExcepts::Trans_Unrepresentable)));
}

void narrow(const XMLCh* text, bool strict, std::string& out) {
    out.clear();
    for (const XMLCh* unit = text; *unit != 0;) {
        std::size_t units = 1;
        const std::uint32_t c = characterAt(unit, units);
        const int byte = iso885915Byte(c);
        if (byte < 0 && strict) throwUnrepresentable(c);
        out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
        unit += units;
    }
}

}  // namespace

std::uint32_t characterAt(const XMLCh* unit, std::size_t& units) {
    units = 1;
    const std::uint32_t first = unit[0];
    if (first >= 0xD800 && first <= 0xDBFF && unit[1] >= 0xDC00 && unit[1] <= 0xDFFF) {
        units = 2;
        return 0x10000 + ((first - 0xD800) << 10) + (unit[1] - 0xDC00);
    }
    return first;
}

// ISO-8859-15 is Latin-1 with eight places changed. The conversion is done here, not by
// the platform's transcoder: some transcoders drop characters they can't map silently
// (U+FEFF, joiners, variation selectors), so that two different names came out equal.
int iso885915Byte(std::uint32_t c) {
    switch (c) {
        case 0x20AC:
            return 0xA4;
        case 0x0160:
            return 0xA6;
        case 0x0161:
            return 0xA8;
        case 0x017D:
            return 0xB4;
        case 0x017E:
            return 0xB8;
        case 0x0152:
            return 0xBC;
        case 0x0153:
            return 0xBD;
        case 0x0178:
            return 0xBE;
        default:
            return c <= 0xFF && latinBytesAgree(c) ? static_cast<int>(c) : -1;
    }
}

bool latinBytesAgree(std::uint32_t byte) {
    switch (byte) {
        case 0xA4:
        case 0xA6:
        case 0xA8:
        case 0xB4:
        case 0xB8:
        case 0xBC:
        case 0xBD:
        case 0xBE:
            return false;
        default:
            return true;
    }
}

void setUpXmlPlatform() {
    sharedTranscoder();
}

XMLTranscoder* sharedTranscoder() {
    return &XmlThreadState::get().latinTranscoder();
}

bool assignAsciiString(const XMLCh* text, std::string& out) {
    char buffer[128];
    XMLCh all = 0;
    std::size_t length = 0;
    for (; text[length] != 0 && length < sizeof buffer; ++length) {
        all |= text[length];
        buffer[length] = static_cast<char>(text[length]);
    }
    if (all > 127 || text[length] != 0) return false;
    // Appended into the storage that `out` has: an assignment takes the general way of a
    // replacement, which costs more than the copy of a short name.
    out.clear();
    out.append(buffer, length);
    return true;
}

std::string toNarrowString(const XMLCh* text, bool strict) {
    if (text == nullptr || *text == 0) return std::string();
    std::string out;
    if (!assignAsciiString(text, out)) narrow(text, strict, out);
    return out;
}

void assignNarrowString(const XMLCh* text, std::string& out) {
    if (text == nullptr) {
        out.clear();
        return;
    }
    if (!assignAsciiString(text, out)) {
        std::string converted;
        narrow(text, true, converted);
        out.swap(converted);
    }
}

WideString toWideString(const char* text, std::size_t length) {
    std::unique_ptr<XMLCh[]> units(new XMLCh[length + 1]);
    std::unique_ptr<unsigned char[]> sizes(new unsigned char[length + 2]);
    XMLSize_t eaten = 0;
    const XMLSize_t made =
        sharedTranscoder()->transcodeFrom(reinterpret_cast<const XMLByte*>(text), length,
                                          units.get(), length + 1, eaten, sizes.get());
    units[made] = 0;
    return WideString(std::move(units), made);
}

}  // namespace qern::util::xml
