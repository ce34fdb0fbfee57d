/*
 * Checks the encoding that a document declares against the one its reader expects, while the
 * parser is still at the XML declaration. What the callback records is taken up by
 * `settleEncoding` once the prolog has been read.
 */
#include "util/xml/detail/XmlEncodingHandler.h"

#include "util/xml/XmlErrors.h"
#include "util/xml/detail/Transcoding.h"

#include <xercesc/util/XMLString.hpp>

#include <cctype>
#include <utility>

namespace qern::util::xml {

namespace {

// The names compared in lower case and trimmed of blanks, tabs and line breaks at both
// ends, without making either.
bool sameEncoding(const std::string& a, const std::string& b) {
    // Nearly every document declares the name as its reader expects it, byte for byte.
    if (a == b) return true;
    static const char* const blanks = " \t\r\n";
    const std::size_t aFirst = a.find_first_not_of(blanks);
    const std::size_t bFirst = b.find_first_not_of(blanks);
    // A name of nothing but blanks equals only another such name.
    if (aFirst == std::string::npos || bFirst == std::string::npos) return aFirst == bFirst;
    // For " utf-8" the first place is 1 and the last 5, which gives a length of 5.
    const std::size_t aLength = a.find_last_not_of(blanks) + 1 - aFirst;
    const std::size_t bLength = b.find_last_not_of(blanks) + 1 - bFirst;
    if (aLength != bLength) return false;
    // `std::tolower` is undefined for negative values, which a plain char above 0x7F may have.
    const auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
    for (std::size_t i = 0; i < aLength; ++i) {
        if (lower(a[aFirst + i]) != lower(b[bFirst + i])) return false;
    }
    return true;
}

}  // namespace

// ISO-8859-15 stands as the declared name until a declaration is checked against an expected
// encoding.
XmlEncodingHandler::XmlEncodingHandler(std::string expected)
    : expected_(std::move(expected)), declared_(kIso885915) {}

XmlEncodingHandler::~XmlEncodingHandler() = default;

void XmlEncodingHandler::XMLDecl(const XMLCh* const version, const XMLCh* const encoding,
                                 const XMLCh* const, const XMLCh* const autoEncoding) {
    declarationSeen_ = true;
    static const XMLCh ten[] = {'1', '.', '0', 0};
    version10_ = version != nullptr && xercesc::XMLString::equals(version, ten);
    actual_ = toNarrowString(autoEncoding, false);
    // Without a declared name nothing is compared, and `settleEncoding` falls back on the expected
    // encoding.
    if (encoding == nullptr || *encoding == 0) return;
    encodingDeclared_ = true;
    // With nothing expected, `declared_` keeps its initial name even though the document declares
    // one.
    if (expected_.empty()) return;
    declared_ = toNarrowString(encoding, true);
    if (!sameEncoding(expected_, declared_)) {
        throw WrongEncodingException("Falsches Encoding der XML-Daten: \"" + declared_ +
                                     "\". Erwartetes Encoding ist \"" + expected_ + "\"");
    }
}

}  // namespace qern::util::xml
