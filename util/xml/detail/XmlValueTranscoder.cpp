/*
 * Prepares for one pair of encodings the transcoders, the wrapper tags and a table with the kind
 * of each byte value. The table tells values that can be copied byte for byte from those that need
 * the parser. `make` fills all of it before handing out a const object, and an encoding that
 * cannot be used gives null with its name in `failedName`. `encodeInSource` goes the opposite way,
 * from parser characters back to source bytes.
 */
#include "util/xml/detail/XmlValueTranscoder.h"

#include "util/xml/detail/Transcoding.h"

#include "util/Text.h"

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
    // A transcoder that comes with an error code is freed, so callers need to test for null only.
    if (code != XMLTransService::Ok) made.reset();
    return made;
}

// The wrapper element is written in the document's own encoding; for every encoding that
// keeps ASCII as single bytes that is the plain text, for UTF-16 it is not.
bool encode(XMLTranscoder& transcoder, const char* ascii, std::string& out) {
    // Nothing checks the length while this is filled: `ascii` may have eight characters at most,
    // and the longest one passed, "</r>", has four.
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

using Charset = XmlValueTranscoder::Charset;

Charset charsetOf(const std::string& name) {
    const std::string lower = toLower(name);
    if (lower == "iso-8859-15") return Charset::Latin9;
    if (lower == "iso-8859-1") return Charset::Latin1;
    if (lower == "us-ascii") return Charset::Ascii;
    if (lower == "utf-8") return Charset::Utf8;
    return Charset::Other;
}

// Below 0x80 the four named charsets share ASCII. From 0x80 up a byte is a whole character only in
// the Latin ones, so 0xE9 passes from iso-8859-1 to iso-8859-1 but not from utf-8 to utf-8, where
// it is just part of a sequence.
bool meansTheSame(unsigned byte, Charset source, Charset output) {
    if (source == Charset::Other || output == Charset::Other) return false;
    if (byte < 0x80) return true;
    const auto latin = [](Charset c) { return c == Charset::Latin1 || c == Charset::Latin9; };
    if (!latin(source) || !latin(output)) return false;
    return source == output || latinBytesAgree(byte);
}

}  // namespace

bool XmlValueTranscoder::standsForItself(const char* start, std::uint32_t length) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(start);
    for (std::uint32_t i = 0; i < length; ++i) {
        const ByteKind kind = bytes_[bytes[i]];
        if (kind == ByteKind::Plain) continue;
        // In "a]]>" the ">" at index 3 follows two brackets and fails the value, while "a]>"
        // passes. The test for `i >= 2` comes first so that nothing before `start` is read.
        if (kind == ByteKind::Other || (i >= 2 && bytes[i - 1] == ']' && bytes[i - 2] == ']'))
            return false;
    }
    return true;
}

std::shared_ptr<const XmlValueTranscoder> XmlValueTranscoder::make(
    const std::string& sourceEncoding, const std::string& outputEncoding, std::string& failedName) {
    sharedTranscoder();
    std::unique_ptr<XMLTranscoder> output = makeTranscoder(outputEncoding);
    if (!output) {
        failedName = outputEncoding;
        return nullptr;
    }
    std::shared_ptr<XmlValueTranscoder> made(new XmlValueTranscoder());
    made->sourceEncoding_ = sourceEncoding;
    const WideString name = toWideString(sourceEncoding);
    // One unit more than the length is copied, the terminating null that a parser string needs.
    made->sourceEncodingName_.assign(name.data(), name.data() + name.length() + 1);
    made->outputEncoding_ = outputEncoding;
    // The names are compared exactly, so "UTF-8" and "utf-8" get two transcoders, though
    // `charsetOf` ignores case. With equal names `source_` stays null and `encodeInSource` falls
    // back on `output_`.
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
        made->source_ = source.release();
    }
    made->output_ = output.release();

    const Charset source = charsetOf(sourceEncoding);
    const Charset target = charsetOf(outputEncoding);
    made->sourceCharset_ = source;
    made->outputCharset_ = target;
    // Bytes skipped here keep the initial kind `Other`. From us-ascii to utf-8, "A" becomes
    // `Plain`, ">" becomes `Close`, and "&", a carriage return and 0x85 stay `Other`.
    for (unsigned byte = 0; byte < 256; ++byte) {
        const bool control = byte < 0x20 && byte != '\t' && byte != '\n';
        const bool markup = byte == '&' || byte == '<' || byte == '\r';
        if (control || markup || !meansTheSame(byte, source, target)) continue;
        made->bytes_[byte] = byte == '>' ? ByteKind::Close : ByteKind::Plain;
    }
    return made;
}

XmlValueTranscoder::~XmlValueTranscoder() {
    delete output_;
    delete source_;
}

// Works in rounds of at most 512 bytes, so 600 characters of one byte each need at least two. When
// a later round fails, `out` keeps what the earlier ones appended.
bool XmlValueTranscoder::encodeInSource(const XMLCh* units, std::size_t count,
                                        std::string& out) const {
    XMLTranscoder& transcoder = source_ != nullptr ? *source_ : *output_;
    XMLByte bytes[512];
    try {
        while (count > 0) {
            XMLSize_t eaten = 0;
            const XMLSize_t made = transcoder.transcodeTo(units, count, bytes, sizeof bytes, eaten,
                                                          XMLTranscoder::UnRep_Throw);
            // Without this, a round that takes no character would repeat forever.
            if (eaten == 0) return false;
            out.append(reinterpret_cast<const char*>(bytes), made);
            units += eaten;
            count -= eaten;
        }
        return true;
    } catch (const xercesc::XMLException&) {
        return false;
    }
}

}  // namespace qern::util::xml
