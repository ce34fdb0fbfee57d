/*
 * Prepares what goes with one pair of source and output encodings: a transcoder for the output and
 * the two tags of a wrapper element as bytes of the source encoding. A failure in make gives a
 * null result and puts the name of the encoding that could not be used into failedName, which is
 * left alone on success.
 */
#include "util/xml/XmlValueTranscoder.h"

#include "util/xml/Transcoding.h"

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>

namespace qern::util::xml {

namespace {

using xercesc::XMLPlatformUtils;
using xercesc::XMLTranscoder;
using xercesc::XMLTransService;

std::unique_ptr<XMLTranscoder> makeTranscoder(const std::string& name) {
    XMLTransService::Codes code = XMLTransService::Ok;
    std::unique_ptr<XMLTranscoder> made(XMLPlatformUtils::fgTransService->makeNewTranscoderFor(
        name.c_str(), code, 128, XMLPlatformUtils::fgMemoryManager));
    if (code != XMLTransService::Ok) made.reset();
    return made;
}

// The wrapper element is written in the document's own encoding; for every encoding that
// keeps ASCII as single bytes that is the plain text, for UTF-16 it is not.
bool encode(XMLTranscoder& transcoder, const char* ascii, std::string& out) {
    // There is no bounds check: the longest text passed is "</r>", four units, which at two bytes
    // each makes eight bytes.
    XMLCh units[8];
    std::size_t count = 0;
    for (; ascii[count] != 0; ++count)
        units[count] = static_cast<XMLCh>(ascii[count]);
    XMLByte bytes[64];
    XMLSize_t eaten = 0;
    try {
        const XMLSize_t made = transcoder.transcodeTo(units, count, bytes, sizeof bytes, eaten,
                                                      XMLTranscoder::UnRep_Throw);
        if (eaten != count) return false;
        out.assign(reinterpret_cast<const char*>(bytes), made);
        return true;
    } catch (const xercesc::XMLException&) {
        return false;
    }
}

}  // namespace

std::shared_ptr<const XmlValueTranscoder> XmlValueTranscoder::make(
    const std::string& sourceEncoding, const std::string& outputEncoding, std::string& failedName) {
    // Xerces must be initialized before makeTranscoder goes through fgTransService, so this call
    // stays first.
    sharedTranscoder();
    std::unique_ptr<XMLTranscoder> output = makeTranscoder(outputEncoding);
    if (!output) {
        failedName = outputEncoding;
        return nullptr;
    }
    std::shared_ptr<XmlValueTranscoder> made(new XmlValueTranscoder());
    made->sourceEncoding_ = sourceEncoding;
    const WideString name = toWideString(sourceEncoding);
    made->sourceEncodingName_.assign(name.data(), name.data() + name.length() + 1);
    made->outputEncoding_ = outputEncoding;
    // The names are compared as spelled. "UTF-8" twice lets the output transcoder write the tags
    // as well, while "utf-8" and "UTF-8" take the other branch and need a second transcoder.
    if (sourceEncoding == outputEncoding) {
        if (!encode(*output, "<r>", made->open_) || !encode(*output, "</r>", made->close_)) {
            failedName = outputEncoding;
            return nullptr;
        }
    } else {
        std::unique_ptr<XMLTranscoder> source = makeTranscoder(sourceEncoding);
        if (!source || !encode(*source, "<r>", made->open_) ||
            !encode(*source, "</r>", made->close_)) {
            failedName = sourceEncoding;
            return nullptr;
        }
    }
    // Ownership moves to the raw pointer, which the destructor deletes, only after the last step
    // that can fail; an early return above leaves the freeing to the unique_ptr.
    made->output_ = output.release();
    return made;
}

XmlValueTranscoder::~XmlValueTranscoder() {
    delete output_;
}

}  // namespace qern::util::xml
