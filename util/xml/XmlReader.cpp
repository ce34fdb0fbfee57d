#include "util/xml/XmlReader.h"

#include "util/Lexical.h"
#include "util/Text.h"
#include "util/xml/XmlErrors.h"
#include "util/xml/detail/MemoryInputSource.h"
#include "util/xml/detail/ParserMessages.h"
#include "util/xml/detail/ParserSecurity.h"
#include "util/xml/detail/Transcoding.h"
#include "util/xml/detail/XmlEncodingHandler.h"
#include "util/xml/detail/XmlProcessState.h"
#include "util/xml/detail/XmlReadResultFactory.h"
#include "util/xml/detail/XmlReaderHandler.h"
#include "util/xml/detail/XmlValueTranscoder.h"

#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

namespace qern::util::xml {

namespace {

using xercesc::XMLUni;

// The features are set here once; no read changes them, so a reader kept for reuse has
// them as made.
std::unique_ptr<xercesc::SAX2XMLReader> createReader(XmlReaderState& state) {
    // Blocks live without a reader only when the making of one failed before; no source
    // is made without a reader either.
    state.source.reset();
    state.memory.releaseAll();
    std::unique_ptr<xercesc::SAX2XMLReader> reader(
        xercesc::XMLReaderFactory::createXMLReader(&state.memory, nullptr));
    reader->setFeature(XMLUni::fgXercesCalculateSrcOfs, true);
    reader->setFeature(XMLUni::fgXercesSchema, false);
    reader->setFeature(XMLUni::fgSAX2CoreValidation, false);
    reader->setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
    reader->setFeature(XMLUni::fgXercesLoadSchema, false);
    // Documents come from outside: the parser must never open a file or a URL that one
    // names, and entity expansion must stay bounded.
    reader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
    reader->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
    reader->setProperty(XMLUni::fgXercesSecurityManager, &parserSecurityManager());
    reader->setDeclarationHandler(&state.entityGuard);
    state.readerBytes = state.memory.liveBytes();
    return reader;
}

// The state of one read: the caller's, or one of this thread's idle states that goes back on
// every road out of the read, unless the parser ran out of memory in it. Making and
// destroying a SAX2 reader costs more than a read of a payload's header, so one-off reads
// reuse a reader and the storage its stacks have grown. A state in use is never idle: a read
// started while another runs (from a transformation function) gets one of its own.
class StateLease {
public:
    explicit StateLease(XmlReaderStateHolder* holder) {
        if (holder != nullptr) {
            state_ = &holder->state();
        } else {
            own_ = XmlThreadState::get().takeIdleState();
            state_ = own_.get();
        }
    }
    ~StateLease() {
        if (own_ && !discarded_) XmlThreadState::get().giveIdleState(std::move(own_));
    }
    StateLease(const StateLease&) = delete;
    StateLease& operator=(const StateLease&) = delete;

    XmlReaderState& state() { return *state_; }
    /// The state is destroyed, not kept, when the read ends.
    void discard() { discarded_ = true; }

private:
    XmlReaderState* state_ = nullptr;
    std::unique_ptr<XmlReaderState> own_;
    bool discarded_ = false;
};

bool byteIs(const char* text, std::uint32_t length, std::uint32_t at, unsigned char value) {
    return at < length && static_cast<unsigned char>(text[at]) == value;
}

// The parser tells the encoding it decodes with only through the XML declaration, and
// there UTF-16 without its byte order; the first bytes tell the rest. UTF-32 is told apart
// first, the parser's way: its little-endian mark begins like that of UTF-16.
XmlUnitLayout sniffLayout(const char* text, std::uint32_t length) {
    const auto bytesAre = [&](unsigned char b0, unsigned char b1, unsigned char b2,
                              unsigned char b3) {
        return byteIs(text, length, 0, b0) && byteIs(text, length, 1, b1) &&
               byteIs(text, length, 2, b2) && byteIs(text, length, 3, b3);
    };
    if (bytesAre(0xFF, 0xFE, 0, 0) || bytesAre('<', 0, 0, 0)) return {4, false};
    if (bytesAre(0, 0, 0xFE, 0xFF) || bytesAre(0, 0, 0, '<')) return {4, true};
    if (byteIs(text, length, 0, 0xFF) && byteIs(text, length, 1, 0xFE)) return {2, false};
    if (byteIs(text, length, 0, 0xFE) && byteIs(text, length, 1, 0xFF)) return {2, true};
    if (byteIs(text, length, 0, '<') && byteIs(text, length, 1, 0)) return {2, false};
    if (byteIs(text, length, 0, 0) && byteIs(text, length, 1, '<')) return {2, true};
    return {1, false};
}

bool isUtf16Name(const std::string& name) {
    // Nearly every read expects the one encoding of the services.
    if (name == kIso885915) return false;
    const std::string lower = toLower(name);
    return lower.find("utf-16") != std::string::npos || lower.find("utf16") != std::string::npos ||
           lower.find("ucs-2") != std::string::npos;
}

void settleEncoding(XmlReaderState& state, const XmlEncodingHandler& handler, const char* text,
                    std::uint32_t length, const std::string& expected) {
    state.encodingName = handler.declaredEncoding();
    if (!expected.empty()) {
        state.sourceEncoding = handler.encodingDeclared() ? state.encodingName : expected;
        state.layout = isUtf16Name(expected) ? sniffLayout(text, length) : XmlUnitLayout{};
        return;
    }
    state.layout = sniffLayout(text, length);
    if (state.layout.width == 2) {
        state.sourceEncoding = state.layout.bigEndian ? "UTF-16BE" : "UTF-16LE";
    } else if (!handler.actualEncoding().empty()) {
        state.sourceEncoding = handler.actualEncoding();
    } else if (state.layout.width == 4) {
        state.sourceEncoding = state.layout.bigEndian ? "UCS-4BE" : "UCS-4LE";
    } else {
        state.sourceEncoding = "UTF-8";
    }
}

// Spans are found by looking for the "<", ">", quotes and blanks of the markup among the
// bytes, as single ASCII bytes or as UTF-16 units. The parser decodes UTF-32 and the EBCDIC
// code pages just as well, but there every span would be missed or misplaced and a place
// that is there reported as not found: such a document is refused before its root element.
void requireLocatableMarkup(const XmlReaderState& state, const XmlValueTranscoder* transcoder) {
    bool locatable = state.layout.width != 4;
    if (locatable && transcoder != nullptr) {
        std::string markup;
        for (const char c : {'<', 'r', '>'}) {
            if (state.layout.width == 2 && state.layout.bigEndian) markup.push_back('\0');
            markup.push_back(c);
            if (state.layout.width == 2 && !state.layout.bigEndian) markup.push_back('\0');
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

void appendAscii(const char* ascii, EntityDeclarationGuard::Text& out) {
    for (const char* c = ascii; *c != 0; ++c)
        out.push_back(static_cast<XMLCh>(*c));
}

// A value that refers to an entity the document declared is parsed with that declaration:
// written again here, in the document's encoding, with every character of its value as a
// reference but plain ASCII, so that it means the same in any encoding.
std::shared_ptr<const XmlDeclaredEntities> declaredEntities(const XmlReaderState& state,
                                                            const XmlValueTranscoder* transcoder) {
    using Text = EntityDeclarationGuard::Text;
    const std::vector<EntityDeclarationGuard::Declaration>& declarations =
        state.entityGuard.declarations();
    if (declarations.empty() || transcoder == nullptr) return nullptr;
    auto entities = std::make_shared<XmlDeclaredEntities>();
    entities->unitWidth = state.layout.width;
    entities->bigEndian = state.layout.bigEndian;
    Text text;
    appendAscii("<!DOCTYPE r [", text);
    if (!transcoder->encodeInSource(text.data(), text.size(), entities->open)) return nullptr;
    text.clear();
    appendAscii("]>", text);
    if (!transcoder->encodeInSource(text.data(), text.size(), entities->close)) return nullptr;
    for (const EntityDeclarationGuard::Declaration& declaration : declarations) {
        std::string name;
        if (!transcoder->encodeInSource(declaration.name.data(), declaration.name.size(), name) ||
            entities->declarations.count(name) != 0) {
            continue;
        }
        text.clear();
        appendAscii("<!ENTITY ", text);
        text.append(declaration.name);
        appendAscii(" \"", text);
        for (const XMLCh* unit = declaration.value.c_str(); *unit != 0;) {
            std::size_t units = 1;
            const std::uint32_t c = characterAt(unit, units);
            if (c >= 0x20 && c < 0x7F && c != '"' && c != '%' && c != '&') {
                text.push_back(*unit);
            } else {
                appendAscii(("&#" + toString(c) + ";").c_str(), text);
            }
            unit += units;
        }
        appendAscii("\">", text);
        std::string bytes;
        if (!transcoder->encodeInSource(text.data(), text.size(), bytes)) continue;
        entities->declarations.emplace(std::move(name), std::move(bytes));
    }
    return entities;
}

// Undoes the handler set-up on every road out of a read.
class HandlerInstallation {
public:
    HandlerInstallation(xercesc::SAX2XMLReader& reader, XmlReaderHandler& handler,
                        XmlEncodingHandler& encoding)
        : reader_(reader), encoding_(encoding) {
        reader_.setContentHandler(&handler);
        reader_.setErrorHandler(&handler);
        reader_.installAdvDocHandler(&encoding_);
    }
    ~HandlerInstallation() {
        reader_.removeAdvDocHandler(&encoding_);
        reader_.setContentHandler(nullptr);
        reader_.setErrorHandler(nullptr);
    }

private:
    xercesc::SAX2XMLReader& reader_;
    XmlEncodingHandler& encoding_;
};

XmlReadResult parseSetUp(const char* text, std::uint32_t length, const XmlQuery& root,
                         const XmlTransformations* transformations, std::string* output,
                         const std::string& stopPath, XmlReaderStateHolder* holder,
                         const std::string& expected) {
    sharedTranscoder();
    StateLease lease(holder);
    XmlReaderState& state = lease.state();
    // A bad path fails here, before the state counts as started.
    XmlReaderHandler handler(text, length, root, stopPath, state, transformations, output);
    const bool fresh = !state.started;
    if (fresh) {
        if (!state.reader) state.reader = createReader(state);
        state.started = true;
        state.entityGuard.clear();
    }
    if (output != nullptr && output->size() <= length && output->capacity() != length) {
        output->reserve(length);
    }
    XmlEncodingHandler encoding(expected);
    // Xerces keeps the rules of an XML version other than 1.0 (which characters end a line)
    // for the next document it reads: such a reader is not reused. (A read that failed,
    // also in a declaration it could not finish, leaves a state that is never reused.)
    struct VersionCheck {
        StateLease& lease;
        const XmlEncodingHandler& encoding;
        ~VersionCheck() {
            if (encoding.declarationSeen() && !encoding.version10()) lease.discard();
        }
    } versionCheck{lease, encoding};
    HandlerInstallation installation(*state.reader, handler, encoding);
    xercesc::SAX2XMLReader& reader = *state.reader;
    try {
        bool more = state.moreToCome;
        // Made once the encoding is settled, for the check and for the result.
        std::shared_ptr<const XmlValueTranscoder> transcoder;
        std::string failure;
        if (fresh) {
            // The system id as a parser string: made from 8-bit text it would be transcoded
            // on every read.
            static const XMLCh systemId[] = {'X', 'M', 'L', ' ', 'D', 'o', 'c',
                                             'u', 'm', 'e', 'n', 't', 0};
            // The stream comes from the reader's memory too: the parser loses it when it
            // runs out of memory while setting up to read from it.
            state.source =
                std::make_unique<MemoryInputSource>(text, length, systemId, &state.memory);
            if (!expected.empty())
                state.source->setEncoding(XmlThreadState::get().expectedEncodingName(expected));
            more = reader.parseFirst(*state.source, state.token);
            settleEncoding(state, encoding, text, length, expected);
            transcoder = valueTranscoder(state, expected, failure);
            requireLocatableMarkup(state, transcoder.get());
        }
        // Every needed match recorded: the rest of the document is never scanned.
        while (more) {
            more = reader.parseNext(state.token);
            if (handler.stopRequested()) break;
        }
        if (output != nullptr && handler.copiedUpTo() < length) {
            output->append(text + handler.copiedUpTo(), length - handler.copiedUpTo());
        }
        state.moreToCome = more;

        if (!fresh) transcoder = valueTranscoder(state, expected, failure);
        XmlMatches matches = handler.takeMatches();
        matches.entities = declaredEntities(state, transcoder.get());
        XmlReadResult result = XmlReadResultFactory::make(
            std::move(matches), transcoder, handler.takePrefixes(), encoding.encodingDeclared());
        if (!transcoder) {
            XmlReadResultFactory::setError(result, XmlReadResult::ErrorKind::WrongEncoding,
                                           failure);
        }
        return result;
    } catch (const xercesc::OutOfMemoryException&) {
        // A parser that ran out of memory is not to be trusted with another document.
        state.moreToCome = false;
        lease.discard();
        throw BadAllocation();
    } catch (const xercesc::XMLException& e) {
        state.releaseInput();
        return XmlReadResultFactory::error(
            XmlReadResult::ErrorKind::XmlException,
            "Fehler beim Einlesen der XML-Daten. " +
                codeAndMessage(static_cast<int>(e.getCode()), e.getMessage()),
            encoding.encodingDeclared());
    } catch (const xercesc::SAXParseException& e) {
        state.releaseInput();
        const std::string text3 =
            "Fehler bim Einlesen der XML-Daten in " +
            placeAndMessage(e.getLineNumber(), e.getColumnNumber(), e.getMessage());
        XmlMatches matches = handler.takeMatches();
        std::shared_ptr<const XmlValueTranscoder> transcoder;
        if (!matches.entries.empty()) {
            std::string failure;
            transcoder = valueTranscoder(state, expected, failure);
            matches.entities = declaredEntities(state, transcoder.get());
        }
        XmlReadResult result = XmlReadResultFactory::make(
            std::move(matches), transcoder, handler.takePrefixes(), encoding.encodingDeclared());
        XmlReadResultFactory::setError(result, XmlReadResult::ErrorKind::ParseError, text3);
        return result;
    } catch (const WrongEncodingException& e) {
        state.releaseInput();
        return XmlReadResultFactory::error(XmlReadResult::ErrorKind::WrongEncoding, e.what(),
                                           encoding.encodingDeclared());
    } catch (...) {
        state.releaseInput();
        throw;
    }
}

XmlReadResult parse(const char* text, std::uint32_t length, const XmlQuery& root,
                    const XmlTransformations* transformations, std::string* output,
                    const std::string& stopPath, XmlReaderStateHolder* holder,
                    const std::string& expected) {
    // Xerces runs out of memory with an exception of its own also while the reader and
    // its handlers are set up, before the parse steps.
    try {
        return parseSetUp(text, length, root, transformations, output, stopPath, holder, expected);
    } catch (const xercesc::OutOfMemoryException&) {
        throw BadAllocation();
    }
}

template <typename Take>
std::string readFirst(const char* text, std::uint32_t length, const std::string& path, Take take) {
    XmlQuery root;
    const std::int32_t handle = root.add(XmlQuery(path, 1));
    const XmlReadResult result = readXml(text, length, root);
    if (result.hasError() && !result.found(handle)) {
        throw XmlValueReadError("Fehler beim Lesen der XML-Daten (XPath: " + path +
                                "): " + result.errorText());
    }
    return take(result, handle);
}

std::string firstValue(const XmlReadResult& result, std::int32_t handle) {
    return result.value(handle);
}

std::string firstFragment(const XmlReadResult& result, std::int32_t handle) {
    const char* start = nullptr;
    std::uint32_t length = 0;
    return result.fragment(handle, start, length) ? std::string(start, length) : std::string();
}

}  // namespace

XmlReadResult readXml(const char* text, std::uint32_t length, const XmlQuery& root,
                      const std::string& stopPath, XmlReaderStateHolder* state,
                      const std::string& expectedEncoding) {
    return parse(text, length, root, nullptr, nullptr, stopPath, state, expectedEncoding);
}

XmlReadResult readXml(std::string_view text, const XmlQuery& root, const std::string& stopPath,
                      XmlReaderStateHolder* state, const std::string& expectedEncoding) {
    return parse(text.data(), readableLength(text.size()), root, nullptr, nullptr, stopPath, state,
                 expectedEncoding);
}

std::uint32_t readableLength(std::size_t size) {
    constexpr std::uint32_t most = std::numeric_limits<std::uint32_t>::max();
    return size > most ? most : static_cast<std::uint32_t>(size);
}

XmlReadResult readXml(const char* text, std::uint32_t length, const XmlQuery& root,
                      const XmlTransformations& transformations, std::string& output,
                      const std::string& stopPath, XmlReaderStateHolder* state,
                      const std::string& expectedEncoding) {
    return parse(text, length, root, &transformations, &output, stopPath, state, expectedEncoding);
}

std::string readXmlValue(const char* text, std::uint32_t length, const std::string& path) {
    return readFirst(text, length, path, firstValue);
}

std::string readXmlValue(const std::string& text, const std::string& path) {
    return readXmlValue(text.data(), readableLength(text.size()), path);
}

std::string readXmlFragment(const char* text, std::uint32_t length, const std::string& path) {
    return readFirst(text, length, path, firstFragment);
}

std::string readXmlFragment(const std::string& text, const std::string& path) {
    return readXmlFragment(text.data(), readableLength(text.size()), path);
}

}  // namespace qern::util::xml
