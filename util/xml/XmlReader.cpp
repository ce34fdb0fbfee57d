#include "util/xml/XmlReader.h"

#include "util/xml/XmlErrors.h"
#include "util/xml/detail/MemoryInputSource.h"
#include "util/xml/detail/ParserMessages.h"
#include "util/xml/detail/ParserSecurity.h"
#include "util/xml/detail/StateLease.h"
#include "util/xml/detail/Transcoding.h"
#include "util/xml/detail/XmlDeclaredEntities.h"
#include "util/xml/detail/XmlDocumentEncoding.h"
#include "util/xml/detail/XmlEncodingHandler.h"
#include "util/xml/detail/XmlParserSetup.h"
#include "util/xml/detail/XmlProcessState.h"
#include "util/xml/detail/XmlReadRequest.h"
#include "util/xml/detail/XmlReadResultFactory.h"
#include "util/xml/detail/XmlReaderHandler.h"
#include "util/xml/detail/XmlValueTranscoder.h"

#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <limits>
#include <memory>
#include <string>

namespace qern::util::xml {

namespace {

// Xerces keeps the rules of an XML version other than 1.0 (which characters end a line)
// for the next document it reads: such a reader is not reused. (A read that failed, also
// in a declaration it could not finish, leaves a state that is never reused.)
class VersionCheck {
public:
    VersionCheck(StateLease& lease, const XmlEncodingHandler& encoding)
        : lease_(lease), encoding_(encoding) {}
    ~VersionCheck() {
        if (encoding_.declarationSeen() && !encoding_.version10()) lease_.discard();
    }
    VersionCheck(const VersionCheck&) = delete;
    VersionCheck& operator=(const VersionCheck&) = delete;

private:
    StateLease& lease_;
    const XmlEncodingHandler& encoding_;
};

// The first read on a state begins the parse: it makes the input source, reads the prolog
// and settles the encodings. False when the document ended there.
bool beginDocument(const XmlReadRequest& request, XmlReaderState& state,
                   const XmlEncodingHandler& encoding) {
    // The system id as a parser string: made from 8-bit text it would be transcoded on
    // every read.
    static const XMLCh systemId[] = {'X', 'M', 'L', ' ', 'D', 'o', 'c', 'u', 'm', 'e', 'n', 't', 0};
    // The stream comes from the reader's memory too: the parser loses it when it runs out
    // of memory while setting up to read from it.
    // A recycled state keeps its source, and its encoding while reads expect the same.
    const XMLCh* expected =
        request.expectedEncoding.empty()
            ? nullptr
            : XmlThreadState::get().expectedEncodingName(request.expectedEncoding);
    const XMLCh* had = state.source ? state.source->getEncoding() : nullptr;
    if (state.source && (had == nullptr) == (expected == nullptr)) {
        state.source->setBytes(request.text, request.length);
        if (expected != nullptr && !xercesc::XMLString::equals(had, expected))
            state.source->setEncoding(expected);
    } else {
        state.source = std::make_unique<MemoryInputSource>(request.text, request.length, systemId,
                                                           &state.memory);
        if (expected != nullptr) state.source->setEncoding(expected);
    }
    // The parser's offsets cost it a tenth of its work on a long document; they are
    // counted only where the markup can't be followed in the bytes.
    const bool follow =
        markupFollowable(request.text, request.length, request.expectedEncoding, &state.start);
    state.spans.followMarkup(follow);
    if (state.offsetsCounted == follow) {
        state.reader->setFeature(xercesc::XMLUni::fgXercesCalculateSrcOfs, !follow);
        state.offsetsCounted = !follow;
    }
    const bool more = state.reader->parseFirst(*state.source, state.token);
    settleEncoding(state, encoding, request.expectedEncoding);
    return more;
}

// A read that goes on to the end pays for a token-by-token parse without using it: by
// instruction counts the steps cost 7% more than one parse of a whole document of 100,000
// records. Starting that parse anew costs some 15,000 instructions, which the steps of a
// document below a few kilobytes do not.
constexpr std::uint32_t kOneShotLength = 16 * 1024;

// Parses the document once more, now in one go. The first step has settled the encodings
// and made the checks before the root element, so that a document is refused, or fails, at
// the same place and with the same error as when parsed in steps; the prolog is read
// again and gives the same events.
void parseWhole(XmlReaderState& state) {
    state.reader->parseReset(state.token);
    state.moreToCome = false;
    state.entityGuard.clear();
    state.reader->parse(*state.source);
}

// Parses on until the document ends or the handler sees no reason to go on, and gives what
// the queries found. A fresh read refuses a document whose markup it can't locate before
// its root element.
XmlReadResult scanAndCollect(const XmlReadRequest& request, XmlReaderState& state, bool fresh,
                             XmlReaderHandler& handler, XmlEncodingHandler& encoding) {
    bool more = state.moreToCome;
    // Made once the encoding is settled, for the check and for the result.
    std::shared_ptr<const XmlValueTranscoder> transcoder;
    std::string failure;
    if (fresh) {
        more = beginDocument(request, state, encoding);
        // The declaration has been read; the encoding handler would only be called for
        // every later event (and a parse of the whole document again meets the same
        // declaration, which it has checked).
        state.reader->removeAdvDocHandler(&encoding);
        transcoder = valueTranscoder(state, request.expectedEncoding, failure);
        requireLocatableMarkup(state, transcoder.get());
    }
    if (more && fresh && !handler.mayStopEarly() && request.length >= kOneShotLength) {
        parseWhole(state);
        more = false;
    }
    while (more) {
        more = state.reader->parseNext(state.token);
        if (handler.shouldStop()) break;
    }
    handler.copyRest();
    state.moreToCome = more;

    if (!fresh) transcoder = valueTranscoder(state, request.expectedEncoding, failure);
    XmlMatches matches = handler.takeMatches();
    matches.entities = declaredEntities(state, transcoder.get());
    XmlReadResult result = XmlReadResultFactory::make(
        std::move(matches), transcoder, handler.takePrefixes(), encoding.encodingDeclared());
    if (!transcoder)
        XmlReadResultFactory::setError(result, XmlReadResult::ErrorKind::WrongEncoding, failure);
    return result;
}

// A parse error keeps what was recorded before it.
XmlReadResult resultOfParseError(const xercesc::SAXParseException& e, const XmlReadRequest& request,
                                 XmlReaderState& state, XmlReaderHandler& handler,
                                 const XmlEncodingHandler& encoding) {
    const std::string text =
        "Fehler bim Einlesen der XML-Daten in " +
        placeAndMessage(e.getLineNumber(), e.getColumnNumber(), e.getMessage());
    XmlMatches matches = handler.takeMatches();
    std::shared_ptr<const XmlValueTranscoder> transcoder;
    if (!matches.entries.empty()) {
        std::string failure;
        transcoder = valueTranscoder(state, request.expectedEncoding, failure);
        matches.entities = declaredEntities(state, transcoder.get());
    }
    XmlReadResult result = XmlReadResultFactory::make(
        std::move(matches), transcoder, handler.takePrefixes(), encoding.encodingDeclared());
    XmlReadResultFactory::setError(result, XmlReadResult::ErrorKind::ParseError, text);
    return result;
}

// Runs the request on a leased state and turns the parser's failures into error results;
// the state of a failed parse is never continued or reused.
XmlReadResult readOnLeasedState(const XmlReadRequest& request) {
    sharedTranscoder();
    StateLease lease(request.holder);
    XmlReaderState& state = lease.state();
    // A bad path fails here, before the state counts as started.
    XmlReaderHandler handler(request, state);
    const bool fresh = !state.started;
    if (fresh) {
        if (!state.reader) state.reader = createSaxReader(state);
        state.started = true;
        state.entityGuard.clear();
    }
    XmlEncodingHandler encoding(request.expectedEncoding);
    const VersionCheck versionCheck(lease, encoding);
    const HandlerInstallation installation(*state.reader, handler, encoding);
    try {
        return scanAndCollect(request, state, fresh, handler, encoding);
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
        return resultOfParseError(e, request, state, handler, encoding);
    } catch (const WrongEncodingException& e) {
        state.releaseInput();
        return XmlReadResultFactory::error(XmlReadResult::ErrorKind::WrongEncoding, e.what(),
                                           encoding.encodingDeclared());
    } catch (...) {
        state.releaseInput();
        throw;
    }
}

XmlReadResult read(const XmlReadRequest& request) {
    // Xerces runs out of memory with an exception of its own also while the reader and
    // its handlers are set up, before the parse steps.
    try {
        return readOnLeasedState(request);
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
    return read({text, length, root, stopPath, state, expectedEncoding});
}

XmlReadResult readXml(std::string_view text, const XmlQuery& root, const std::string& stopPath,
                      XmlReaderStateHolder* state, const std::string& expectedEncoding) {
    return read(
        {text.data(), readableLength(text.size()), root, stopPath, state, expectedEncoding});
}

std::uint32_t readableLength(std::size_t size) {
    constexpr std::uint32_t most = std::numeric_limits<std::uint32_t>::max();
    return size > most ? most : static_cast<std::uint32_t>(size);
}

XmlReadResult readXml(const char* text, std::uint32_t length, const XmlQuery& root,
                      const XmlTransformations& transformations, std::string& output,
                      const std::string& stopPath, XmlReaderStateHolder* state,
                      const std::string& expectedEncoding) {
    return read({text, length, root, stopPath, state, expectedEncoding, &transformations, &output});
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
