/*
 * Gives the callbacks of the Xerces document handler interface empty bodies, so that a subclass
 * compiles with just the events it cares about.
 */
#pragma once

#include <xercesc/framework/XMLDocumentHandler.hpp>

namespace qern::util::xml {

/// A parser document handler that ignores every event; subclasses override what they need.
class AbstractXmlDocumentHandler : public xercesc::XMLDocumentHandler {
public:
    ~AbstractXmlDocumentHandler() override = default;

    // Xerces may deliver the text of one element in several calls, so a subclass has to collect
    // the pieces.
    void docCharacters(const XMLCh* const, const XMLSize_t, const bool) override {}
    void docComment(const XMLCh* const) override {}
    void docPI(const XMLCh* const, const XMLCh* const) override {}
    void endDocument() override {}
    void endElement(const xercesc::XMLElementDecl&, const unsigned int, const bool,
                    const XMLCh* const = nullptr) override {}
    void endEntityReference(const xercesc::XMLEntityDecl&) override {}
    void ignorableWhitespace(const XMLCh* const, const XMLSize_t, const bool) override {}
    void resetDocument() override {}
    void startDocument() override {}
    // The first flag tells an empty tag. For "<a/>" Xerces passes true and makes no endElement
    // call, so a subclass that tracks depth must close the element here.
    void startElement(const xercesc::XMLElementDecl&, const unsigned int, const XMLCh* const,
                      const xercesc::RefVectorOf<xercesc::XMLAttr>&, const XMLSize_t, const bool,
                      const bool) override {}
    void startEntityReference(const xercesc::XMLEntityDecl&) override {}
    void XMLDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const,
                 const XMLCh* const) override {}
};

}  // namespace qern::util::xml
