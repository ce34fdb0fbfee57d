#include "util/xml/detail/XmlDocumentEncoding.h"

#include "util/Text.h"
#include "util/xml/XmlErrors.h"
#include "util/xml/detail/Transcoding.h"
#include "util/xml/detail/XmlProcessState.h"

#include <algorithm>
#include <atomic>
#include <cstring>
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

enum class Declaration { None, Plain, Other };

// Whether `text`, the document's first characters as ASCII, begins with an XML declaration
// and whether it is plain: version, encoding and standalone in that order, the values made
// of the characters their grammar allows, blanks only where they may stand. The parser
// reads some faulty declarations past where their first "?>" ends them (a quoted "?>", or
// blanks it takes for a value), so the markup is followed only behind a plain one; its
// encoding name goes to `encoding`.
Declaration declarationIn(std::string_view text, std::string& encoding) {
    const auto isNameByte = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '_' || c == '-' || c == ':';
    };
    // The parser takes no other case for a declaration, but a faulty one for one.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (text.size() < 6 || text[0] != '<' || text[1] != '?' || lower(text[2]) != 'x' ||
        lower(text[3]) != 'm' || lower(text[4]) != 'l' || isNameByte(text[5])) {
        return Declaration::None;
    }
    std::size_t at = 5;
    const auto blanks = [&] {
        const std::size_t from = at;
        while (at < text.size() && XmlSpanLocator::isSpace(static_cast<unsigned char>(text[at])))
            ++at;
        return at > from;
    };
    // One pseudo-attribute `name = "value"`, its value checked by `allowed`.
    const auto pair = [&](std::string_view name, auto allowed, std::string* value) {
        if (text.substr(at, name.size()) != name) return false;
        at += name.size();
        blanks();
        if (at >= text.size() || text[at] != '=') return false;
        ++at;
        blanks();
        if (at >= text.size() || (text[at] != '"' && text[at] != '\'')) return false;
        const std::size_t close = text.find(text[at], at + 1);
        if (close == std::string_view::npos || close == at + 1) return false;
        const std::string_view got = text.substr(at + 1, close - at - 1);
        if (!allowed(got)) return false;
        if (value != nullptr) value->assign(got);
        at = close + 1;
        return true;
    };
    const auto nameBytes = [&](std::string_view value) {
        return std::all_of(value.begin(), value.end(), isNameByte);
    };
    const auto yesOrNo = [](std::string_view value) { return value == "yes" || value == "no"; };
    if (!blanks() || !pair("version", nameBytes, nullptr)) return Declaration::Other;
    bool spaced = blanks();
    if (spaced && text.substr(at, 8) == "encoding") {
        if (!pair("encoding", nameBytes, &encoding)) return Declaration::Other;
        spaced = blanks();
    }
    if (spaced && text.substr(at, 10) == "standalone") {
        if (!pair("standalone", yesOrNo, nullptr)) return Declaration::Other;
        blanks();
    }
    return text.substr(at, 2) == "?>" ? Declaration::Plain : Declaration::Other;
}

// The first characters of the document behind its byte-order mark, up to the first ">"
// (which ends a declaration): its bytes where they are single, else as ASCII, up to the
// first unit that is not ASCII.
std::string_view declarationText(const XmlSpanLocator& bytes, const char* text,
                                 std::uint32_t length, std::string& storage) {
    const std::uint32_t width = bytes.layout().width;
    const std::uint32_t from = std::min(bytes.markLength(), length);
    if (width == 1) {
        const std::uint32_t most = std::min<std::uint32_t>(length - from, 512);
        const void* close = std::memchr(text + from, '>', most);
        return std::string_view(
            text + from,
            close == nullptr ? most : static_cast<const char*>(close) - (text + from) + 1);
    }
    for (std::uint32_t at = from; at + width <= length && storage.size() < 512; at += width) {
        const std::uint32_t unit = bytes.unitAt(at);
        if (unit == 0 || unit > 127) break;
        storage.push_back(static_cast<char>(unit));
        if (unit == '>') break;
    }
    return storage;
}

bool followableStart(const XmlSpanLocator& bytes, const char* text, std::uint32_t length,
                     const std::string& expected, std::string_view declared) {
    std::string encoding;
    const Declaration declaration = declarationIn(declared, encoding);
    if (declaration == Declaration::Other) return false;
    if (!expected.empty()) {
        // A mark in front of an encoding that is not its own is one thing more the parser
        // may read otherwise.
        return isAsciiCompatibleName(expected) && bytes.markLength() == 0;
    }
    if (bytes.layout().width == 2) return encoding.empty() || isUtf16Name(encoding);
    if (bytes.layout().width != 1) return false;
    // The parser takes "<?xm" in EBCDIC for that code page.
    if (std::string_view(text, length).substr(0, 4) == "\x4C\x6F\xA7\x94") return false;
    return encoding.empty() || isAsciiCompatibleName(encoding);
}

std::atomic<bool> parserOffsetsAlways{false};

}  // namespace

bool markupFollowable(const char* text, std::uint32_t length, const std::string& expected,
                      FollowableStart* last) {
    if (parserOffsetsAlways.load(std::memory_order_relaxed)) return false;
    XmlSpanLocator bytes;
    bytes.setText(text, length);
    bytes.sniff(expected.empty());
    std::string storage;
    const std::string_view declared = declarationText(bytes, text, length, storage);
    // Of single bytes, the declaration lies in the text, behind the mark that belongs to
    // the key.
    const bool keyed = last != nullptr && bytes.layout().width == 1;
    const std::string_view start(text, keyed ? declared.data() + declared.size() - text : 0);
    if (keyed && last->start == start && last->expected == expected) return last->followable;
    const bool followable = followableStart(bytes, text, length, expected, declared);
    if (keyed) {
        last->start.assign(start);
        last->expected = expected;
        last->followable = followable;
    }
    return followable;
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
