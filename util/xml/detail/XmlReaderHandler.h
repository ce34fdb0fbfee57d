#pragma once

#include "util/xml/XPath.h"
#include "util/xml/XmlMatch.h"
#include "util/xml/detail/AbstractXmlDocumentHandler.h"
#include "util/xml/detail/FollowedPath.h"
#include "util/xml/detail/XmlQueryTree.h"
#include "util/xml/detail/XmlReadRequest.h"
#include "util/xml/detail/XmlReaderState.h"
#include "util/xml/detail/XmlTagAttributes.h"
#include "util/xml/detail/XmlTransformationCopier.h"

#include <xercesc/sax2/DefaultHandler.hpp>

#include <memory>
#include <string>

namespace qern::util::xml {

/// The parser's content and error handler for one read: follows the concrete path of the
/// parse, hands each element's content and each attribute's value to the query tree and
/// the transformation copier, and tells the driver when the read can stop.
class XmlReaderHandler : public xercesc::DefaultHandler, public AbstractXmlDocumentHandler {
public:
    /// Compiles the request's queries, stop path and transformations; a bad position throws
    /// `boost::bad_lexical_cast` before the read starts.
    XmlReaderHandler(const XmlReadRequest& request, XmlReaderState& state);
    ~XmlReaderHandler() override;

    /// Whether the rest of the document is left unread. The payload behind the header can
    /// be huge: it is never scanned once the element at the stop path begins, or once every
    /// query has what it asked for.
    bool shouldStop() const { return stopPathReached_ || queriesComplete_; }
    /// Whether the read may end before the document does: false when it has no stop path
    /// and some query can never be complete.
    bool mayStopEarly() const { return !stopPath_.isEmpty() || queries_.completable(); }
    /// Copies what an early stop left unread to a transformation's output.
    void copyRest() { copier_.copyRest(); }
    /// What was recorded so far; no entries when nothing matched.
    XmlMatches takeMatches() { return queries_.takeMatches(); }
    std::shared_ptr<const XmlPrefixMap> takePrefixes() { return state_.prefixes.take(); }

    // The document-handler forms of these two events stay the base's empty ones.
    using AbstractXmlDocumentHandler::endElement;
    using AbstractXmlDocumentHandler::startElement;

    void setDocumentLocator(const xercesc::Locator* locator) override;
    void startElement(const XMLCh* uri, const XMLCh* localName, const XMLCh* qName,
                      const xercesc::Attributes& attributes) override;
    void endElement(const XMLCh* uri, const XMLCh* localName, const XMLCh* qName) override;
    void startPrefixMapping(const XMLCh* prefix, const XMLCh* uri) override;
    void fatalError(const xercesc::SAXParseException& exception) override;

private:
    /// Gives a step of the current path the name of number `id`.
    void nameStep(XPathStep& step, std::uint32_t id) const;
    /// Hands a span to the query tree; false when no query took it.
    bool record(const char* start, std::uint32_t length);
    void recordAttributes(const xercesc::Attributes& attributes);
    /// Whether the new child of the innermost open element lies where no query may name
    /// anything, worked out once per parent. Inline: every element asks.
    bool passesOver() {
        XmlReaderState::ElementNotes& notes = state_.notes();
        if (notes.content == XmlReaderState::Content::Unknown) noteContent(notes);
        return notes.content == XmlReaderState::Content::Unnamed;
    }
    void noteContent(XmlReaderState::ElementNotes& notes);
    [[noreturn]] void throwTooDeep() const;
    /// Locates an element passed over, and checks the names that following it would have
    /// converted.
    void passOver(const XMLCh* localName, const xercesc::Attributes& attributes);
    /// `passOver` for an element whose name has been converted.
    void passOverNamed(const xercesc::Attributes& attributes);

    XmlReaderState& state_;
    XmlQueryTree& queries_;
    XmlTransformationCopier copier_;
    XPath stopPath_;
    FollowedPath stopAt_;
    XmlTagAttributes tagAttributes_;
    /// The reasons to stop, as the read has found them.
    bool stopPathReached_ = false;
    bool queriesComplete_ = false;
    /// Without a stop path or transformations, which look at every element, the content of
    /// an element that no query may name inside is passed over: its elements are located
    /// in the bytes but neither numbered nor followed, and a header's fields that no query
    /// asks for cost little more than their tags.
    const bool mayPassOver_;
    /// How many elements passed over are open.
    std::size_t passedOver_ = 0;
};

}  // namespace qern::util::xml
