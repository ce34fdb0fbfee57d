#include "tools/qern-xml/DocumentText.h"

#include "util/xml/Transcoding.h"

#include <xercesc/framework/XMLRecognizer.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLException.hpp>

#include <memory>

namespace qern::tools {

namespace {

using xercesc::XMLPlatformUtils;
using xercesc::XMLRecognizer;
using xercesc::XMLTranscoder;
using xercesc::XMLTransService;

std::unique_ptr<XMLTranscoder> transcoderFor(const std::string& name) {
    // The parser library is set up by the layer, once for the process.
    util::xml::setUpXmlPlatform();
    XMLTransService::Codes code = XMLTransService::Ok;
    std::unique_ptr<XMLTranscoder> made(XMLPlatformUtils::fgTransService->makeNewTranscoderFor(
        name.c_str(), code, XMLSize_t{16} * 1024, XMLPlatformUtils::fgMemoryManager));
    if (code != XMLTransService::Ok) made.reset();
    return made;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The encoding that an XML declaration at `at` names, in a document whose markup is ASCII;
// empty without one.
std::string declaredEncoding(const std::string& document, std::size_t at) {
    if (document.compare(at, 5, "<?xml") != 0 || at + 5 >= document.size() ||
        !isBlank(document[at + 5])) {
        return std::string();
    }
    const std::size_t end = document.find("?>", at);
    std::size_t name = document.find("encoding", at);
    if (end == std::string::npos || name == std::string::npos || name > end) return std::string();
    name += 8;
    while (name < end && isBlank(document[name]))
        ++name;
    if (name == end || document[name] != '=') return std::string();
    ++name;
    while (name < end && isBlank(document[name]))
        ++name;
    if (name == end || (document[name] != '"' && document[name] != '\'')) return std::string();
    const std::size_t close = document.find(document[name], name + 1);
    if (close == std::string::npos || close > end) return std::string();
    return document.substr(name + 1, close - name - 1);
}

}  // namespace

struct TextConverter::Transcoders {
    std::unique_ptr<XMLTranscoder> from;
    std::unique_ptr<XMLTranscoder> to;
};

TextConverter::TextConverter(const std::string& from, const std::string& to)
    : transcoders_(new Transcoders{transcoderFor(from), transcoderFor(to)}) {}

TextConverter::~TextConverter() = default;

Conversion TextConverter::convert(const std::string& text, std::string& out) const {
    out.clear();
    if (!transcoders_->from || !transcoders_->to) return Conversion::UnknownEncoding;
    if (text.empty()) return Conversion::Done;
    std::unique_ptr<xercesc::TranscodeFromStr> units;
    try {
        units = std::make_unique<xercesc::TranscodeFromStr>(
            reinterpret_cast<const XMLByte*>(text.data()), text.size(), transcoders_->from.get());
    } catch (const xercesc::XMLException&) {
        return Conversion::NotInSource;
    }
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

std::string documentEncoding(const std::string& document) {
    // The parser's own probe, so that both agree on every document.
    switch (XMLRecognizer::basicEncodingProbe(reinterpret_cast<const XMLByte*>(document.data()),
                                              document.size())) {
        case XMLRecognizer::UTF_16B:
            return "UTF-16BE";
        case XMLRecognizer::UTF_16L:
            return "UTF-16LE";
        case XMLRecognizer::UCS_4B:
            return "UCS-4BE";
        case XMLRecognizer::UCS_4L:
            return "UCS-4LE";
        case XMLRecognizer::EBCDIC:
            return "EBCDIC-CP-US";
        default:
            break;
    }
    const std::size_t start = document.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    const std::string declared = declaredEncoding(document, start);
    return declared.empty() ? "UTF-8" : declared;
}

}  // namespace qern::tools
