/*
 * Compares the encoding that a document's XML declaration names with the expected one and stops
 * the parse by an exception when they differ. Without an expected encoding any declared one
 * passes, and `declared_` keeps its initial ISO-8859-15.
 */
#include "util/xml/XmlEncodingHandler.h"

#include "util/Text.h"
#include "util/xml/Transcoding.h"
#include "util/xml/WrongEncodingException.h"

namespace qern::util::xml {

namespace {

std::string normalised(const std::string& name) {
    return trim(toLower(name), " \t\r\n");
}

}  // namespace

XmlEncodingHandler::XmlEncodingHandler(const std::string& expected)
    : expected_(expected), declared_(kIso885915) {}

XmlEncodingHandler::~XmlEncodingHandler() = default;

void XmlEncodingHandler::XMLDecl(const XMLCh* const, const XMLCh* const encoding,
                                 const XMLCh* const, const XMLCh* const autoEncoding) {
    // Stored before the early returns, so it is known even for a document that declares no
    // encoding.
    actual_ = toNarrowString(autoEncoding, false);
    if (encoding == nullptr || *encoding == 0) return;
    encodingDeclared_ = true;
    if (expected_.empty()) return;
    declared_ = toNarrowString(encoding, true);
    // Case and outer blanks don't count: "utf-8 " agrees with "UTF-8".
    if (normalised(expected_) != normalised(declared_)) {
        throw WrongEncodingException("Falsches Encoding der XML-Daten: \"" + declared_ +
                                     "\". Erwartetes Encoding ist \"" + expected_ + "\"");
    }
}

}  // namespace qern::util::xml
