#include "util/xml/XmlReadResult.h"

#include "util/Lexical.h"
#include "util/xml/ParserSecurity.h"
#include "util/xml/Transcoding.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLException.hpp>

#include <memory>
#include <new>
#include <stdexcept>

namespace qern::util::xml {

namespace {

using xercesc::XMLPlatformUtils;

// Without an error handler the DOM parser returns a partial document for a fragment that
// is not well formed, and a broken value would pass as a good one.
class ThrowingErrorHandler : public xercesc::ErrorHandler {
public:
    void warning(const xercesc::SAXParseException&) override {}
    void error(const xercesc::SAXParseException&) override {}
    void fatalError(const xercesc::SAXParseException& e) override { throw e; }
    void resetErrors() override {}
};

xercesc::XercesDOMParser*& fragmentParserSlot() {
    static xercesc::XercesDOMParser* parser = nullptr;
    return parser;
}

xercesc::XercesDOMParser& fragmentParser() {
    static ThrowingErrorHandler errorHandler;
    xercesc::XercesDOMParser*& parser = fragmentParserSlot();
    if (parser == nullptr) {
        std::unique_ptr<xercesc::XercesDOMParser> made(
            new xercesc::XercesDOMParser(nullptr, XMLPlatformUtils::fgMemoryManager, nullptr));
        made->setErrorHandler(&errorHandler);
        made->setDisableDefaultEntityResolution(true);
        made->setLoadExternalDTD(false);
        made->setSecurityManager(&parserSecurityManager());
        parser = made.release();
    }
    return *parser;
}

// A parser that ran out of memory stays marked as parsing and would refuse every later
// fragment of the process; the next resolution makes a new one.
void discardFragmentParser() {
    xercesc::XercesDOMParser*& parser = fragmentParserSlot();
    delete parser;
    parser = nullptr;
}

std::string quoted(const XMLCh* message) {
    return "\"" + toNarrowString(message, true) + "\"";
}

// Resets the parser's document memory when resolution leaves by any road.
struct DocumentPoolReset {
    xercesc::XercesDOMParser& parser;
    ~DocumentPoolReset() {
        // Refused by a parser that ran out of memory, which is discarded instead.
        try {
            parser.resetDocumentPool();
        } catch (const xercesc::XMLException&) {
        } catch (const xercesc::OutOfMemoryException&) {
        }
    }
};

// What a read recorded, with its prefixes, in the one block that its results share.
std::shared_ptr<const XmlMatches> stored(XmlMatches matches,
                                         std::map<std::string, std::string> prefixes) {
    matches.prefixes = std::move(prefixes);
    return std::make_shared<const XmlMatches>(std::move(matches));
}

}  // namespace

XmlReadResult::XmlReadResult()
    : storage_(std::make_shared<XmlMatches>()),
      entries_(&storage_->entries),
      prefixes_(&storage_->prefixes) {}

XmlReadResult::XmlReadResult(XmlMatches matches,
                             std::shared_ptr<const XmlValueTranscoder> transcoder,
                             std::map<std::string, std::string> prefixes, bool encodingDeclared)
    : storage_(stored(std::move(matches), std::move(prefixes))),
      entries_(&storage_->entries),
      transcoder_(std::move(transcoder)),
      prefixes_(&storage_->prefixes),
      encodingDeclared_(encodingDeclared) {}

XmlReadResult::XmlReadResult(const XmlReadResult& parent, const XmlMatchGroup& group)
    : storage_(parent.storage_),
      entries_(&group),
      transcoder_(parent.transcoder_),
      encodingDeclared_(parent.encodingDeclared_) {}

XmlReadResult XmlReadResult::error(std::int32_t kind, const std::string& text,
                                   bool encodingDeclared) {
    XmlReadResult result;
    result.setError(kind, text);
    result.encodingDeclared_ = encodingDeclared;
    return result;
}

void XmlReadResult::setError(std::int32_t kind, const std::string& text) {
    errorKind_ = kind;
    errorText_ = text;
}

std::int32_t XmlReadResult::indexOf(const std::string& path) const {
    for (std::size_t i = 0; i < entries_->size(); ++i) {
        const auto& text = (*entries_)[i].path;
        if (text && *text == path) return static_cast<std::int32_t>(i);
    }
    return -1;
}

const XmlMatchEntry* XmlReadResult::entry(std::int32_t handle) const {
    if (handle < 0 || static_cast<std::size_t>(handle) >= entries_->size()) return nullptr;
    return &(*entries_)[static_cast<std::size_t>(handle)];
}

bool XmlReadResult::found(std::int32_t handle) const {
    const XmlMatchEntry* e = entry(handle);
    return e != nullptr && !e->matches.empty();
}

std::size_t XmlReadResult::count(std::int32_t handle) const {
    const XmlMatchEntry* e = entry(handle);
    return e == nullptr ? 0 : e->matches.size();
}

std::string XmlReadResult::resolve(const XmlMatchEntry& e, const XmlFragment& fragment) const {
    if (!transcoder_) throw std::runtime_error(errorText_);
    static const std::string none;
    return resolveXmlFragment(e.path ? *e.path : none, fragment.start, fragment.length,
                              *transcoder_);
}

std::string XmlReadResult::value(std::int32_t handle) const {
    const XmlMatchEntry* e = entry(handle);
    if (e == nullptr || e->matches.empty()) return std::string();
    return resolve(*e, e->matches.front());
}

std::vector<std::string> XmlReadResult::values(std::int32_t handle) const {
    std::vector<std::string> resolved;
    const XmlMatchEntry* e = entry(handle);
    if (e == nullptr) return resolved;
    resolved.reserve(e->matches.size());
    for (std::size_t i = 0; i < e->matches.size(); ++i)
        resolved.push_back(resolve(*e, e->matches[i]));
    return resolved;
}

bool XmlReadResult::fragment(std::int32_t handle, const char*& start, std::uint32_t& length) const {
    const XmlMatchEntry* e = entry(handle);
    if (e == nullptr || e->matches.empty()) return false;
    start = e->matches.front().start;
    length = e->matches.front().length;
    return true;
}

std::vector<XmlFragment> XmlReadResult::fragments(std::int32_t handle) const {
    const XmlMatchEntry* e = entry(handle);
    return e == nullptr ? std::vector<XmlFragment>() : e->matches.toVector();
}

std::vector<XmlReadResult> XmlReadResult::subResults(std::int32_t handle) const {
    std::vector<XmlReadResult> groups;
    const XmlMatchEntry* e = entry(handle);
    if (e == nullptr) return groups;
    // A query with a limit still opens a group for child matches inside its matches beyond
    // the limit; those groups belong to no recorded match.
    const std::size_t count = std::min(e->groups.size(), e->matches.size());
    groups.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        groups.push_back(XmlReadResult(*this, e->groups[i]));
    return groups;
}

XmlReadResult XmlReadResult::subResult(std::int32_t handle) const {
    const XmlMatchEntry* e = entry(handle);
    if (e == nullptr || e->groups.empty() || e->matches.empty()) {
        return error(kNoResults, "No results", encodingDeclared_);
    }
    return XmlReadResult(*this, e->groups.front());
}

std::string XmlReadResult::prefixFor(const std::string& uri) const {
    if (!prefixes_) return std::string();
    const auto it = prefixes_->find(uri);
    return it == prefixes_->end() ? std::string() : it->second;
}

std::string resolveXmlFragment(const std::string& path, const char* start, std::uint32_t length,
                               const XmlValueTranscoder& transcoder) {
    if (length == 0) return std::string();
    // Most values are plain text; a parse per value would cost microseconds each.
    if (transcoder.standsForItself(start, length)) return std::string(start, length);
    return parseXmlFragment(path, start, length, transcoder);
}

std::string parseXmlFragment(const std::string& path, const char* start, std::uint32_t length,
                             const XmlValueTranscoder& transcoder) {
    if (length == 0) return std::string();
    const auto prefix = [&path] {
        return "Fehler beim Aufl\xF6sen der XML-Daten von \"" + path + "\"";
    };
    try {
        sharedTranscoder();
        xercesc::XercesDOMParser& parser = fragmentParser();
        parser.setSkipDTDValidation(true);
        // One buffer for all values: the fragment parser is one object for the process too.
        // A huge value must not keep its room for the rest of the process: past a small
        // cap the buffer is given back once the value has been parsed.
        static std::string wrapped;
        struct GiveBack {
            std::string& buffer;
            ~GiveBack() {
                if (buffer.capacity() > std::size_t{64} * 1024) std::string().swap(buffer);
            }
        } giveBack{wrapped};
        wrapped.assign(transcoder.open()).append(start, length).append(transcoder.close());
        parser.reset();
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(wrapped.data()),
                                          wrapped.size(), "doc", false,
                                          XMLPlatformUtils::fgMemoryManager);
        source.setEncoding(transcoder.sourceEncodingName());
        // The wrapped text outlives the parse; the stream need not copy it.
        source.setCopyBufToStream(false);
        DocumentPoolReset reset{parser};
        parser.parse(source);
        const xercesc::DOMDocument* document = parser.getDocument();
        const xercesc::DOMNode* element = document ? document->getFirstChild() : nullptr;
        const xercesc::DOMNode* node = element ? element->getFirstChild() : nullptr;
        const XMLCh* value = node ? node->getNodeValue() : nullptr;
        if (value == nullptr) return std::string();
        xercesc::TranscodeToStr converted(value, transcoder.output(),
                                          XMLPlatformUtils::fgMemoryManager);
        return std::string(reinterpret_cast<const char*>(converted.str()));
    } catch (const xercesc::OutOfMemoryException&) {
        discardFragmentParser();
        throw BadAllocation();
    } catch (const xercesc::XMLException& e) {
        throw std::runtime_error(
            prefix() + " (XMLException). Code: " + toString(static_cast<int>(e.getCode())) +
            " Nachricht: " + quoted(e.getMessage()));
    } catch (const xercesc::DOMException& e) {
        throw std::runtime_error(prefix() +
                                 " (DOMException). Code: " + toString(static_cast<int>(e.code)) +
                                 " Nachricht: " + quoted(e.getMessage()));
    } catch (const xercesc::SAXParseException& e) {
        throw std::runtime_error(prefix() + " bei Zeile " + toString(e.getLineNumber()) +
                                 " Spalte " + toString(e.getColumnNumber()) +
                                 ". Nachricht: " + quoted(e.getMessage()));
    }
}

}  // namespace qern::util::xml
