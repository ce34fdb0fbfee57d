/*
 * Matches attribute names reported by the parser to their byte spans in the start tag's text.
 * After `beginTag`, the first `find` scans the tag through the span locator, and later ones go on
 * from a cursor that follows the tag's order. A name that is not at the cursor is looked up in a
 * hash table built at most once per tag. Names with bytes above 127 in a single-byte layout are
 * decoded before they are compared or hashed.
 */
#include "util/xml/detail/XmlTagAttributes.h"

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

namespace qern::util::xml {

namespace {

// FNV-1a over the UTF-16 units of a name.
class NameHash {
public:
    void add(std::uint32_t unit) { value_ = (value_ ^ unit) * 16777619u; }
    std::uint32_t value() const { return value_; }

private:
    std::uint32_t value_ = 2166136261u;
};

// Has to add the same units as `hashOfTagName`, or equal names would start at different slots and
// the lookup would miss.
std::uint32_t nameHash(const XMLCh* name) {
    NameHash hash;
    for (; *name != 0; ++name)
        hash.add(*name);
    return hash.value();
}

}  // namespace

// All three arguments are kept as references, so they must outlive this object. A transcoder
// already present is used as it is, so the caller has to empty it when the encoding changes.
XmlTagAttributes::XmlTagAttributes(const XmlSpanLocator& spans,
                                   std::unique_ptr<xercesc::XMLTranscoder>& nameTranscoder,
                                   const std::string& sourceEncoding)
    : spans_(spans), nameTranscoder_(nameTranscoder), sourceEncoding_(sourceEncoding) {}

// The spans of the previous tag stay in `attributes_` until the next `find` scans again, and
// pointers returned earlier last no longer than that.
void XmlTagAttributes::beginTag(std::uint32_t tagEnd) {
    tagEnd_ = tagEnd;
    scanned_ = false;
    next_ = 0;
}

const XmlAttributeSpan* XmlTagAttributes::find(const XMLCh* qName) {
    if (!scanned_) {
        spans_.scanStartTag(spans_.tagStartBefore(tagEnd_), tagEnd_, attributes_);
        scanned_ = true;
        indexed_ = false;
    }
    // The parser reports the attributes in the tag's order, leaving out namespace
    // declarations and adding defaulted attributes after the rest, so the next one in the
    // tag is nearly always the one; the others are looked up by name, and a start tag with
    // tens of thousands of attributes still costs time in proportion to its length.
    while (next_ < attributes_.size()) {
        const XmlAttributeSpan& candidate = attributes_[next_];
        // Compared before the test for a declaration, so an "xmlns" name that is asked for is
        // still found. With xmlns:a, b and c in the tag, asking for b steps over the first and
        // leaves the cursor at c.
        if (nameEquals(candidate, qName)) return &attributes_[next_++];
        if (!isNamespaceDeclaration(candidate)) break;
        ++next_;
    }
    if (!indexed_) indexTag();
    const std::uint32_t hash = nameHash(qName);
    const std::size_t mask = index_.size() - 1;
    // At least half the slots are empty, so the probe ends even for a name the tag lacks. A miss
    // leaves the cursor where it stopped.
    for (std::size_t slot = hash & mask; index_[slot] != 0; slot = (slot + 1) & mask) {
        const std::size_t i = index_[slot] - 1;
        if (attributes_[i].hash == hash && nameEquals(attributes_[i], qName)) {
            next_ = i + 1;
            return &attributes_[i];
        }
    }
    return nullptr;
}

bool XmlTagAttributes::nameEquals(const XmlAttributeSpan& attribute, const XMLCh* qName) {
    const std::uint32_t width = spans_.layout().width;
    bool ascii = true;
    std::size_t i = 0;
    for (std::uint32_t at = attribute.nameStart; at < attribute.nameEnd; at += width, ++i) {
        const std::uint32_t unit = spans_.unitAt(at);
        if (width == 1 && unit > 127) {
            ascii = false;
            break;
        }
        if (qName[i] != unit) return false;
    }
    // The tag's name may be only the beginning of the reported one: "id" matches the first two
    // units of "idx" and fails here.
    if (ascii) return qName[i] == 0;
    const XMLCh* decoded = decodedName(attribute);
    return decoded != nullptr && xercesc::XMLString::equals(decoded, qName);
}

// The result lies in a buffer that the next call overwrites.
const XMLCh* XmlTagAttributes::decodedName(const XmlAttributeSpan& attribute) {
    // A name with other characters is compared in the parser's terms, decoded as the
    // document is.
    if (!nameTranscoder_) {
        xercesc::XMLTransService::Codes code = xercesc::XMLTransService::Ok;
        nameTranscoder_.reset(xercesc::XMLPlatformUtils::fgTransService->makeNewTranscoderFor(
            sourceEncoding_.c_str(), code, 1024, xercesc::XMLPlatformUtils::fgMemoryManager));
        if (code != xercesc::XMLTransService::Ok) nameTranscoder_.reset();
        if (!nameTranscoder_) return nullptr;
    }
    const std::uint32_t bytes = attribute.nameEnd - attribute.nameStart;
    // Room for one unit per byte, the most requested below, and for the terminating zero.
    decodedName_.resize(bytes + 1);
    std::vector<unsigned char> sizes(bytes + 1);
    XMLSize_t eaten = 0;
    const XMLSize_t made = nameTranscoder_->transcodeFrom(
        reinterpret_cast<const XMLByte*>(spans_.text() + attribute.nameStart), bytes,
        decodedName_.data(), bytes, eaten, sizes.data());
    decodedName_[made] = 0;
    return decodedName_.data();
}

bool XmlTagAttributes::isNamespaceDeclaration(const XmlAttributeSpan& attribute) const {
    const std::uint32_t width = spans_.layout().width;
    std::uint32_t at = attribute.nameStart;
    for (const char c : {'x', 'm', 'l', 'n', 's'}) {
        if (at >= attribute.nameEnd || spans_.unitAt(at) != static_cast<std::uint32_t>(c)) {
            return false;
        }
        at += width;
    }
    // Accepts "xmlns" and "xmlns:a", but not "xmlnsa".
    return at >= attribute.nameEnd || spans_.unitAt(at) == ':';
}

void XmlTagAttributes::indexTag() {
    indexed_ = true;
    // A power of two, so that a mask can replace the modulo; 20 attributes give 64 buckets.
    std::size_t buckets = 16;
    while (buckets < 2 * attributes_.size())
        buckets *= 2;
    index_.assign(buckets, 0);
    for (std::size_t i = 0; i < attributes_.size(); ++i) {
        XmlAttributeSpan& attribute = attributes_[i];
        attribute.hash = hashOfTagName(attribute);
        std::size_t slot = attribute.hash & (buckets - 1);
        while (index_[slot] != 0)
            slot = (slot + 1) & (buckets - 1);
        index_[slot] = static_cast<std::uint32_t>(i + 1);
    }
}

std::uint32_t XmlTagAttributes::hashOfTagName(const XmlAttributeSpan& attribute) {
    const std::uint32_t width = spans_.layout().width;
    NameHash hash;
    for (std::uint32_t at = attribute.nameStart; at < attribute.nameEnd; at += width) {
        const std::uint32_t unit = spans_.unitAt(at);
        // The units added so far are dropped, and the whole name is hashed again in decoded form.
        if (width == 1 && unit > 127) {
            // An undecodable name never equals a reported one; any bucket will do.
            const XMLCh* decoded = decodedName(attribute);
            return decoded == nullptr ? 0 : nameHash(decoded);
        }
        hash.add(unit);
    }
    return hash.value();
}

}  // namespace qern::util::xml
