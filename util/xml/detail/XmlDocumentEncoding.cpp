#include "util/xml/detail/XmlDocumentEncoding.h"

#include "util/Text.h"
#include "util/xml/XmlErrors.h"
#include "util/xml/detail/Transcoding.h"
#include "util/xml/detail/XmlProcessState.h"

namespace qern::util::xml {

namespace {

bool isUtf16Name(const std::string& name) {
    // Nearly every read expects the one encoding of the services.
    if (name == kIso885915) return false;
    const std::string lower = toLower(name);
    return lower.find("utf-16") != std::string::npos || lower.find("utf16") != std::string::npos ||
           lower.find("ucs-2") != std::string::npos;
}

}  // namespace

void settleEncoding(XmlReaderState& state, const XmlEncodingHandler& handler,
                    const std::string& expected) {
    // Without an expected encoding the first bytes decide, as for an expected UTF-16; in
    // any other expected encoding the markup is single bytes, whatever a mark says.
    state.spans.sniff(expected.empty() || isUtf16Name(expected));
    state.encodingName = handler.declaredEncoding();
    if (!expected.empty()) {
        state.sourceEncoding = handler.encodingDeclared() ? state.encodingName : expected;
        return;
    }
    const XmlUnitLayout& layout = state.spans.layout();
    if (layout.width == 2) {
        state.sourceEncoding = layout.bigEndian ? "UTF-16BE" : "UTF-16LE";
    } else if (!handler.actualEncoding().empty()) {
        state.sourceEncoding = handler.actualEncoding();
    } else if (layout.width == 4) {
        state.sourceEncoding = layout.bigEndian ? "UCS-4BE" : "UCS-4LE";
    } else {
        state.sourceEncoding = "UTF-8";
    }
}

// Spans are found by looking for the "<", ">", quotes and blanks of the markup among the
// bytes, as single ASCII bytes or as UTF-16 units. The parser decodes UTF-32 and the EBCDIC
// code pages just as well, but there every span would be missed or misplaced and a place
// that is there reported as not found: such a document is refused before its root element.
void requireLocatableMarkup(const XmlReaderState& state, const XmlValueTranscoder* transcoder) {
    const XmlUnitLayout& layout = state.spans.layout();
    bool locatable = layout.width != 4;
    if (locatable && transcoder != nullptr) {
        std::string markup;
        for (const char c : {'<', 'r', '>'}) {
            if (layout.width == 2 && layout.bigEndian) markup.push_back('\0');
            markup.push_back(c);
            if (layout.width == 2 && !layout.bigEndian) markup.push_back('\0');
        }
        locatable = transcoder->open() == markup;
    }
    if (!locatable) {
        throw WrongEncodingException("Nicht unterst\xFCtztes Encoding der XML-Daten: \"" +
                                     state.sourceEncoding +
                                     "\". Lesbar sind UTF-16 und Encodings, die ASCII-Zeichen "
                                     "als einzelne Bytes schreiben");
    }
}

std::shared_ptr<const XmlValueTranscoder> valueTranscoder(const XmlReaderState& state,
                                                          const std::string& expected,
                                                          std::string& failure) {
    // Values are handed out as ISO-8859-15 text; a read with an expected encoding gives
    // them in the encoding the document declares, which the check has matched with it.
    const std::string output = expected.empty() ? std::string(kIso885915) : state.encodingName;
    std::string failedName;
    auto made = XmlThreadState::get().valueTranscoder(state.sourceEncoding, output, failedName);
    if (!made) failure = "Konnte Transcoder f\xFCr \"" + failedName + "\" nicht initialisieren";
    return made;
}

}  // namespace qern::util::xml
