#include "util/xml/detail/FragmentResolution.h"

#include "util/xml/XmlErrors.h"
#include "util/xml/detail/DirectValue.h"
#include "util/xml/detail/ParserMessages.h"
#include "util/xml/detail/ParserSecurity.h"
#include "util/xml/detail/TrackingMemoryManager.h"
#include "util/xml/detail/Transcoding.h"
#include "util/xml/detail/XmlProcessState.h"
#include "util/xml/detail/XmlValueTranscoder.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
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

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qern::util::xml {

namespace {

using xercesc::XMLPlatformUtils;

// A parser that ran out of memory stays marked as parsing and would refuse every later
// fragment of the thread; the next resolution makes a new one.
void discardFragmentParser(FragmentParserSlot& slot) {
    slot.parser.reset();
    slot.memory.releaseAll();
}

xercesc::XercesDOMParser& fragmentParser(FragmentParserSlot& slot) {
    if (slot.parser &&
        slot.memory.liveBytes() > slot.madeBytes + XmlThreadState::kFragmentParserGrowthLimit) {
        discardFragmentParser(slot);
    }
    if (!slot.parser) {
        // Blocks live without a parser only when the making of one failed before.
        slot.memory.releaseAll();
        auto made = std::make_unique<xercesc::XercesDOMParser>(nullptr, &slot.memory, nullptr);
        made->setErrorHandler(slot.errorHandler.get());
        // Entity references are replaced in the text, so that a value that refers to a
        // declared entity is one run of text.
        made->setCreateEntityReferenceNodes(false);
        made->setDisableDefaultEntityResolution(true);
        made->setLoadExternalDTD(false);
        made->setSecurityManager(&parserSecurityManager());
        slot.madeBytes = slot.memory.liveBytes();
        slot.parser = std::move(made);
    }
    return *slot.parser;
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

// A huge value must not keep its room in a buffer shared by all values for the rest of the
// thread: past a small cap the buffer is given back once the value is done.
template <typename Text>
struct GiveBackLargeBuffer {
    Text& buffer;
    ~GiveBackLargeBuffer() {
        if (buffer.capacity() * sizeof(typename Text::value_type) >
            XmlThreadState::kFragmentBufferKept) {
            Text().swap(buffer);
        }
    }
};

// An element's value is its character data up to its first child element; comments and
// processing instructions are not part of it.
void characterData(const xercesc::DOMNode* element, std::basic_string<XMLCh>& value) {
    value.clear();
    if (element == nullptr) return;
    for (const xercesc::DOMNode* node = element->getFirstChild(); node != nullptr;
         node = node->getNextSibling()) {
        switch (node->getNodeType()) {
            case xercesc::DOMNode::TEXT_NODE:
            case xercesc::DOMNode::CDATA_SECTION_NODE:
                value.append(node->getNodeValue());
                break;
            case xercesc::DOMNode::ELEMENT_NODE:
                return;
            default:
                break;
        }
    }
}

std::uint32_t unitOf(const XmlDeclaredEntities& entities, const char* text, std::uint32_t at) {
    const auto byte = [text](std::uint32_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(text[i]));
    };
    if (entities.unitWidth == 1) return byte(at);
    return entities.bigEndian ? (byte(at) << 8) | byte(at + 1) : byte(at) | (byte(at + 1) << 8);
}

// Only the declarations that the fragment refers to go before it: a document may declare
// many entities and have many values.
void appendDeclarations(const XmlDeclaredEntities& entities, const char* start,
                        std::uint32_t length, std::string& out) {
    const std::uint32_t width = entities.unitWidth;
    std::vector<const std::string*> used;
    std::string name;
    for (std::uint32_t at = 0; at + width <= length; at += width) {
        if (unitOf(entities, start, at) != '&') continue;
        std::uint32_t end = at + width;
        while (end + width <= length && unitOf(entities, start, end) != ';' &&
               unitOf(entities, start, end) != '&' && unitOf(entities, start, end) != '<') {
            end += width;
        }
        if (end + width > length || unitOf(entities, start, end) != ';') continue;
        name.assign(start + at + width, end - at - width);
        const auto found = entities.declarations.find(name);
        if (found != entities.declarations.end()) used.push_back(&found->second);
        at = end;
    }
    if (used.empty()) return;
    // Each declaration once; their order does not matter, since every name has one.
    std::sort(used.begin(), used.end(), std::less<>());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    out.append(entities.open);
    for (const std::string* declaration : used)
        out.append(*declaration);
    out.append(entities.close);
}

}  // namespace

std::string resolveXmlFragment(const std::string& path, const char* start, std::uint32_t length,
                               const XmlValueTranscoder& transcoder,
                               const XmlDeclaredEntities* entities) {
    // Most values are plain text, or nearly so, and are decoded directly: a parse per value
    // would cost microseconds each.
    std::string value;
    resolveXmlFragmentInto(path, start, length, transcoder, entities, value);
    return value;
}

std::string parseXmlFragment(const std::string& path, const char* start, std::uint32_t length,
                             const XmlValueTranscoder& transcoder,
                             const XmlDeclaredEntities* entities) {
    if (length == 0) return std::string();
    const auto prefix = [&path] {
        return "Fehler beim Aufl\xF6sen der XML-Daten von \"" + path + "\"";
    };
    FragmentParserSlot& slot = XmlThreadState::get().fragmentParser();
    try {
        sharedTranscoder();
        xercesc::XercesDOMParser& parser = fragmentParser(slot);
        parser.setSkipDTDValidation(true);
        // One buffer for all values of the thread, as there is one fragment parser.
        std::string& wrapped = slot.wrapped;
        const GiveBackLargeBuffer<std::string> giveBackWrapped{wrapped};
        wrapped.clear();
        if (entities != nullptr) appendDeclarations(*entities, start, length, wrapped);
        wrapped.append(transcoder.open()).append(start, length).append(transcoder.close());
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
        const xercesc::DOMNode* element = document ? document->getDocumentElement() : nullptr;
        std::basic_string<XMLCh>& value = slot.value;
        const GiveBackLargeBuffer<std::basic_string<XMLCh>> giveBackValue{value};
        characterData(element, value);
        if (value.empty()) return std::string();
        xercesc::TranscodeToStr converted(value.c_str(), value.size(), transcoder.output(),
                                          XMLPlatformUtils::fgMemoryManager);
        return std::string(reinterpret_cast<const char*>(converted.str()), converted.length());
    } catch (const xercesc::OutOfMemoryException&) {
        discardFragmentParser(slot);
        throw BadAllocation();
    } catch (const xercesc::XMLException& e) {
        throw XmlValueError(prefix() + " (XMLException). " +
                            codeAndMessage(static_cast<int>(e.getCode()), e.getMessage()));
    } catch (const xercesc::DOMException& e) {
        throw XmlValueError(prefix() + " (DOMException). " +
                            codeAndMessage(static_cast<int>(e.code), e.getMessage()));
    } catch (const xercesc::SAXParseException& e) {
        throw XmlValueError(
            prefix() + " bei " +
            placeAndMessage(e.getLineNumber(), e.getColumnNumber(), e.getMessage()));
    }
}

}  // namespace qern::util::xml
