#pragma once

#include "util/xml/PathMatcher.h"
#include "util/xml/XPath.h"
#include "util/xml/XmlMatch.h"
#include "util/xml/XmlQuery.h"
#include "util/xml/XmlTransformations.h"
#include "util/xml/detail/AbstractXmlDocumentHandler.h"
#include "util/xml/detail/XmlReaderState.h"

#include <xercesc/sax2/DefaultHandler.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qern::util::xml {

/// The parser's content and error handler for one read: follows the concrete path of the
/// parse, records the byte spans that the query tree asks for and asks the driver to stop
/// once every limited query has what it wants.
class XmlReaderHandler : public xercesc::DefaultHandler, public AbstractXmlDocumentHandler {
public:
    /// Parses every path of the query tree, the stop path and the transformations; a bad
    /// position throws `boost::bad_lexical_cast` before the read starts. `output` is null
    /// outside transformation mode.
    XmlReaderHandler(const char* text, std::uint32_t length, const XmlQuery& root,
                     const std::string& stopPath, XmlReaderState& state,
                     const XmlTransformations* transformations, std::string* output);
    ~XmlReaderHandler() override;

    bool stopRequested() const { return stopRequested_; }
    std::uint32_t copiedUpTo() const { return copiedUpTo_; }
    /// What was recorded so far; no entries when nothing matched.
    XmlMatches takeMatches();
    std::map<std::string, std::string> takePrefixes() { return std::move(prefixes_); }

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
    static constexpr std::size_t kUnmatched = static_cast<std::size_t>(-1);

    struct Node {
        /// Shared with every read that has a query of the same path.
        std::shared_ptr<const XPath> pattern;
        const std::string* pathText = nullptr;
        std::int32_t maxCount = -1;
        std::vector<Node> children;
        Node* parent = nullptr;
        std::size_t index = 0;
        XmlMatchEntry* entry = nullptr;
        /// The handle of a pattern that the matcher follows: one with gaps, or a long one.
        std::size_t matcherHandle = kUnmatched;
        /// Where a child without gaps is first compared with the current path: after this
        /// node's steps, which a path that lies below this node's pattern has matched one
        /// for one, unless the pattern holds a gap.
        std::size_t childrenFrom = 0;
        /// The step of this node's pattern that follows its parent's `childrenFrom`, when
        /// it names an element or attribute: most nodes are told apart by it alone.
        const XPathStep* leadStep = nullptr;
    };
    struct TagAttribute {
        std::uint32_t nameStart, nameEnd, valueStart, valueEnd;
        /// Of the name as the parser reports it; set when the tag is indexed.
        std::uint32_t hash;
    };
    struct Transformation {
        XPath pattern;
        ITransformationFunction* function;
        std::size_t matcherHandle = kUnmatched;
    };

    void buildNode(Node& node, const XmlQuery& query, const XPath& parentPattern);
    void linkNodes(Node& node);
    std::size_t follow(const XPath& pattern);
    MatchResult matchChild(const Node& node, const Node& child) const;
    bool matchesHere(const XPath& pattern, std::size_t matcherHandle) const;
    bool record(Node& node, std::uint32_t start, std::uint32_t length);
    void giveEntry(Node& node);
    static void forgetEntries(Node& node);
    bool satisfied(const Node& node) const;
    void requestStopIfSatisfied();

    void settleOffsetBase();
    std::uint32_t sourceOffset() const;
    std::uint32_t unitAt(std::uint32_t offset) const;
    static bool isSpace(std::uint32_t unit);
    std::uint32_t tagStartBefore(std::uint32_t end) const;
    void scanStartTag(std::uint32_t start, std::uint32_t end);
    bool nameEquals(const TagAttribute& attribute, const XMLCh* qName);
    const XMLCh* decodedName(const TagAttribute& attribute);
    bool isNamespaceDeclaration(const TagAttribute& attribute) const;
    const TagAttribute* findInTag(const XMLCh* qName, std::size_t& next);
    void indexTag();
    std::uint32_t hashOfTagName(const TagAttribute& attribute);
    void recordAttributes(const xercesc::Attributes& attributes, std::uint32_t tagEnd);
    bool attributeNamed(const XMLCh* localName) const;
    void replaceContent(ITransformationFunction& function, std::uint32_t end, std::uint32_t after);
    void appendMarkup(const char* ascii);

    const char* text_;
    std::uint32_t length_;
    XmlReaderState& state_;
    Node root_;
    XmlMatchEntry rootEntry_;
    std::vector<std::shared_ptr<const std::string>> paths_;
    XPath stopPath_;
    std::size_t stopHandle_ = kUnmatched;
    /// Follows the read's patterns with gaps, and its long ones, along the current path;
    /// the state's, whose storage outlives the read.
    PathMatcher& matcher_;
    bool stopRequested_ = false;
    bool earlyStopAllowed_ = true;
    bool attributesWanted_ = false;
    /// The attribute names that a query's last step names, and whether some query's path
    /// ends in a gap: only such a query can take an attribute.
    std::vector<std::string> attributeNames_;
    bool anyAttribute_ = false;
    std::map<std::string, std::string> prefixes_;
    std::vector<Transformation> transformations_;
    std::string* output_;
    std::uint32_t copiedUpTo_ = 0;
    /// The depth of the element whose content a transformation replaces, 0 for none, and
    /// the entry that replaces it.
    std::size_t replacing_ = 0;
    std::size_t replacement_ = 0;

    std::string name_;
    std::vector<Node*> chain_;
    std::vector<TagAttribute> tagAttributes_;
    /// Open addressing over `tagAttributes_` (index + 1, 0 for none), made on first need.
    std::vector<std::uint32_t> tagIndex_;
    bool tagIndexed_ = false;
    std::vector<XMLCh> decodedName_;
};

}  // namespace qern::util::xml
