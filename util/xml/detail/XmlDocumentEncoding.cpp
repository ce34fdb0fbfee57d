#include "util/xml/detail/XmlDocumentEncoding.h"

#include "util/Text.h"
#include "util/xml/XmlErrors.h"
#include "util/xml/detail/Transcoding.h"
#include "util/xml/detail/XmlProcessState.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <string_view>

namespace qern::util::xml {

namespace {

bool isUtf16Name(const std::string& name) {
    // Nearly every read expects the one encoding of the services.
    if (name == kIso885915) return false;
    const std::string lower = toLower(name);
    return lower.find("utf-16") != std::string::npos || lower.find("utf16") != std::string::npos ||
           lower.find("ucs-2") != std::string::npos;
}

// The encodings whose bytes below 0x80 are ASCII characters and nothing else.
bool isAsciiCompatibleName(const std::string& name) {
    // Nearly every read expects the one encoding of the services.
    if (name == kIso885915) return true;
    static const char* const names[] = {"utf-8",      "utf8",        "us-ascii",  "ascii",
                                        "iso-8859-1", "iso-8859-15", "iso8859-1", "iso8859-15",
                                        "iso_8859-1", "iso_8859-15", "latin1",    "windows-1252",
                                        "cp1252"};
    const std::string lower = toLower(name);
    return std::any_of(std::begin(names), std::end(names),
                       [&](const char* known) { return lower == known; });
}

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The encoding an XML declaration at the start of `text` names: false when there is a
// declaration whose encoding can't be read off plainly; `name` stays empty when there is
// no declaration or it names none.
bool declaredEncodingName(std::string_view text, std::string& name) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    if (text.substr(0, 5) != "<?xml" || text.size() < 6 || !isXmlSpace(text[5])) return true;
    const std::size_t end = text.find("?>");
    if (end == std::string_view::npos) return false;
    const std::string_view declaration = text.substr(0, end);
    std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos) return true;
    at += 8;
    while (at < declaration.size() && isXmlSpace(declaration[at]))
        ++at;
    if (at >= declaration.size() || declaration[at] != '=') return false;
    ++at;
    while (at < declaration.size() && isXmlSpace(declaration[at]))
        ++at;
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) {
        return false;
    }
    const std::size_t close = declaration.find(declaration[at], at + 1);
    if (close == std::string_view::npos) return false;
    name.assign(declaration.substr(at + 1, close - at - 1));
    return !name.empty();
}

std::atomic<bool> parserOffsetsAlways{false};

}  // namespace

bool markupFollowable(const char* text, std::uint32_t length, const std::string& expected) {
    if (parserOffsetsAlways.load(std::memory_order_relaxed)) return false;
    if (!expected.empty()) return isAsciiCompatibleName(expected);
    XmlSpanLocator bytes;
    bytes.setText(text, length);
    bytes.sniff(true);
    if (bytes.layout().width == 2) return true;
    if (bytes.layout().width != 1) return false;
    // The parser takes "<?xm" in EBCDIC for that code page.
    const std::string_view all(text, length);
    if (all.substr(0, 4) == "\x4C\x6F\xA7\x94") return false;
    std::string name;
    // The declaration ends within its first few hundred bytes, or it isn't one to trust.
    if (!declaredEncodingName(all.substr(0, 1024), name)) return false;
    return name.empty() || isAsciiCompatibleName(name);
}

void alwaysCountParserOffsets(bool always) {
    parserOffsetsAlways.store(always, std::memory_order_relaxed);
}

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
