/*
 * Converts text from one named encoding to another with the Xerces transcoders, going through
 * UTF-16. A TextConverter makes both transcoders once and can then convert many texts; convertText
 * does the same for a single one. Failures come back as Conversion values, not as exceptions.
 */
#include "tools/qern-xml/DocumentText.h"

#include "util/xml/Transcoding.h"

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLException.hpp>

#include <memory>

namespace qern::tools {

namespace {

using xercesc::XMLPlatformUtils;
using xercesc::XMLTranscoder;
using xercesc::XMLTransService;

// Returns null for a name without a transcoder; convert() later reports that as UnknownEncoding.
std::unique_ptr<XMLTranscoder> transcoderFor(const std::string& name) {
    // The parser library is set up by the layer, once for the process.
    util::xml::setUpXmlPlatform();
    XMLTransService::Codes code = XMLTransService::Ok;
    std::unique_ptr<XMLTranscoder> made(XMLPlatformUtils::fgTransService->makeNewTranscoderFor(
        name.c_str(), code, XMLSize_t{16} * 1024, XMLPlatformUtils::fgMemoryManager));
    if (code != XMLTransService::Ok) made.reset();
    return made;
}

}  // namespace

struct TextConverter::Transcoders {
    std::unique_ptr<XMLTranscoder> from;
    std::unique_ptr<XMLTranscoder> to;
};

TextConverter::TextConverter(const std::string& from, const std::string& to)
    : transcoders_(new Transcoders{transcoderFor(from), transcoderFor(to)}) {}

TextConverter::~TextConverter() = default;

// Clears out before reading text, so the two must be different strings. After a failure out is
// empty.
Conversion TextConverter::convert(const std::string& text, std::string& out) const {
    out.clear();
    if (!transcoders_->from || !transcoders_->to) return Conversion::UnknownEncoding;
    // Comes after the check above, so an unknown encoding is reported even for empty text.
    if (text.empty()) return Conversion::Done;
    std::unique_ptr<xercesc::TranscodeFromStr> units;
    try {
        units = std::make_unique<xercesc::TranscodeFromStr>(
            reinterpret_cast<const XMLByte*>(text.data()), text.size(), transcoders_->from.get());
    } catch (const xercesc::XMLException&) {
        return Conversion::NotInSource;
    }
    // A try block of its own tells characters the target lacks from bytes invalid in the source.
    try {
        const xercesc::TranscodeToStr bytes(units->str(), units->length(), transcoders_->to.get());
        out.assign(reinterpret_cast<const char*>(bytes.str()), bytes.length());
    } catch (const xercesc::XMLException&) {
        return Conversion::NotInTarget;
    }
    return Conversion::Done;
}

Conversion convertText(const std::string& text, const std::string& from, const std::string& to,
                       std::string& out) {
    return TextConverter(from, to).convert(text, out);
}

}  // namespace qern::tools
