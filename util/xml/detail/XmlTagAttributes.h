#pragma once

#include "util/xml/detail/XmlSpanLocator.h"

#include <xercesc/util/TransService.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qern::util::xml {

/// Pairs the attributes that the parser reports for a start tag with their spans in the
/// tag's text. The tag is scanned only when a first attribute is looked up, since most
/// tags hold none that a query takes.
class XmlTagAttributes {
public:
    /// `nameTranscoder` decodes names that are not plain ASCII from `sourceEncoding`; it is
    /// made on first need and kept by the caller for the document.
    XmlTagAttributes(const XmlSpanLocator& spans,
                     std::unique_ptr<xercesc::XMLTranscoder>& nameTranscoder,
                     const std::string& sourceEncoding);

    /// A new start tag, which ends at the byte offset `tagEnd`.
    void beginTag(std::uint32_t tagEnd);
    /// The span of the attribute with the qualified name `qName`, the parser's next
    /// reported one; null when the tag's text does not hold it as written.
    const XmlAttributeSpan* find(const XMLCh* qName);

private:
    bool nameEquals(const XmlAttributeSpan& attribute, const XMLCh* qName);
    const XMLCh* decodedName(const XmlAttributeSpan& attribute);
    bool isNamespaceDeclaration(const XmlAttributeSpan& attribute) const;
    void indexTag();
    std::uint32_t hashOfTagName(const XmlAttributeSpan& attribute);

    const XmlSpanLocator& spans_;
    std::unique_ptr<xercesc::XMLTranscoder>& nameTranscoder_;
    const std::string& sourceEncoding_;
    std::uint32_t tagEnd_ = 0;
    bool scanned_ = false;
    /// The attribute after the one found last: the parser reports them in the tag's order.
    std::size_t next_ = 0;
    std::vector<XmlAttributeSpan> attributes_;
    /// Open addressing over `attributes_` (index + 1, 0 for none), made on first need.
    std::vector<std::uint32_t> index_;
    bool indexed_ = false;
    std::vector<XMLCh> decodedName_;
};

}  // namespace qern::util::xml
