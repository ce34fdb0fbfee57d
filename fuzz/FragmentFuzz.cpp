// Fragment resolution: the bytes of a recorded span turned into the value they stand
// for, in the encodings a read hands to it. A span of plain character data (no markup,
// no reference, no line break to normalise) must come back byte for byte, and wherever
// the span is decoded directly, in any pair of encodings and with or without declared
// entities, the parse must give the same bytes.

#include "FuzzSupport.h"
#include "ValueRoads.h"

#include "util/xml/XmlReadResult.h"
#include "util/xml/detail/FragmentResolution.h"
#include "util/xml/detail/Transcoding.h"
#include "util/xml/detail/XmlValueTranscoder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

using namespace qern::util::xml;

std::shared_ptr<const XmlValueTranscoder> transcoderFor(const std::string& source,
                                                        const std::string& output) {
    std::string failed;
    auto made = XmlValueTranscoder::make(source, output, failed);
    if (!made) qern::fuzz::fail("no value transcoder for a supported encoding");
    return made;
}

// Every byte a character that XML allows as it stands in ISO-8859-15 character data.
bool isPlainLatin9(const std::string& text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '<' || byte == '&' || byte == '\r' || byte == 0x7F) return false;
        if (byte < 0x20 && byte != '\t' && byte != '\n') return false;
    }
    return text.find("]]>") == std::string::npos;
}

// A document that declares two of the predefined names again, and one of its own.
const XmlDeclaredEntities& declaredEntities() {
    static const XmlDeclaredEntities made = [] {
        XmlDeclaredEntities entities;
        entities.open = "<!DOCTYPE r [";
        entities.close = "]>";
        entities.declarations["amp"] = "<!ENTITY amp \"&#38;#38;\">";
        entities.declarations["lt"] = "<!ENTITY lt \"&#38;#60;\">";
        entities.declarations["e"] = "<!ENTITY e \"v&#252;\">";
        return entities;
    }();
    return made;
}

// The value or the error of one road, which both roads must agree on.
template <typename Resolve>
std::string outcomeOf(Resolve resolve, const std::string& fragment,
                      const XmlValueTranscoder& transcoder) {
    try {
        return "value:" + resolve("/f", fragment.data(),
                                  static_cast<std::uint32_t>(fragment.size()), transcoder, nullptr);
    } catch (const std::runtime_error& e) {
        QERN_FUZZ_CHECK(qern::fuzz::isDocumentedReadError(e));
        return std::string("error:") + e.what();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) return 0;
    static const auto latin9 = transcoderFor("ISO-8859-15", "ISO-8859-15");
    static const auto utf8 = transcoderFor("UTF-8", "ISO-8859-15");
    static const auto utf16 = transcoderFor("UTF-16LE", "ISO-8859-15");
    const XmlValueTranscoder* transcoders[] = {latin9.get(), utf8.get(), utf16.get()};

    qern::fuzz::FuzzInput input(data, size);
    const XmlValueTranscoder& transcoder = *transcoders[input.byte() % 3];
    const std::string fragment = input.rest();
    const auto length = static_cast<std::uint32_t>(fragment.size());
    qern::fuzz::checkDirectRoadInEveryPair(fragment.data(), length);
    qern::fuzz::checkDirectRoad(fragment.data(), length, *latin9, &declaredEntities());
    QERN_FUZZ_CHECK(outcomeOf(resolveXmlFragment, fragment, transcoder) ==
                    outcomeOf(parseXmlFragment, fragment, transcoder));
    std::string value;
    try {
        value = resolveXmlFragment("/f", fragment.data(), length, transcoder);
    } catch (const std::runtime_error& e) {
        QERN_FUZZ_CHECK(qern::fuzz::isDocumentedReadError(e));
        QERN_FUZZ_CHECK(&transcoder != latin9.get() || !isPlainLatin9(fragment));
        return 0;
    }
    if (&transcoder == latin9.get() && isPlainLatin9(fragment)) {
        QERN_FUZZ_CHECK(value == fragment);
    }
    QERN_FUZZ_CHECK(value.size() <= fragment.size() || fragment.find('&') != std::string::npos);
    return 0;
}
