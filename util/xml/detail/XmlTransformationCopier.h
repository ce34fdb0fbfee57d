#pragma once

#include "util/xml/PathMatcher.h"
#include "util/xml/XPath.h"
#include "util/xml/XmlTransformations.h"
#include "util/xml/detail/FollowedPath.h"
#include "util/xml/detail/XmlSpanLocator.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qern::util::xml {

/// Copies the document to the output of a transforming read, with the content of every
/// element that a transformation names replaced by what its function gives. Does nothing
/// in a read without transformations.
class XmlTransformationCopier {
public:
    /// `transformations` and `output` are null outside transformation mode; the patterns
    /// are followed by `matcher`.
    XmlTransformationCopier(const XmlTransformations* transformations, std::string* output,
                            std::uint32_t length, const XmlSpanLocator& spans,
                            PathMatcher& matcher);

    /// Whether the read has no transformations, so that the copier follows nothing.
    bool idle() const { return transformations_.empty(); }
    /// The parser has read a start tag that ends at `tagEnd`; `here` is the new element.
    void startElement(const PathMatcher& matcher, const XPath& here, std::uint32_t tagEnd) {
        if (!transformations_.empty() && replacing_ == 0) startReplacing(matcher, here, tagEnd);
    }
    /// The parser has read the end tag of the element at depth `depth`.
    void endElement(std::size_t depth, const XmlContentSpan& span) {
        if (replacing_ != 0 && replacing_ == depth) replaceContent(span.end, span.after);
    }
    /// Copies what the read has not reached, also what lies after an early stop.
    void copyRest();

private:
    struct Transformation {
        XPath pattern;
        ITransformationFunction* function;
    };

    void startReplacing(const PathMatcher& matcher, const XPath& here, std::uint32_t tagEnd);
    void replaceContent(std::uint32_t end, std::uint32_t after);
    void appendMarkup(const char* ascii);

    std::vector<Transformation> transformations_;
    /// One per transformation, made once `transformations_` has its final place.
    std::vector<FollowedPath> followed_;
    std::string* output_;
    std::uint32_t length_;
    const XmlSpanLocator& spans_;
    std::uint32_t copiedUpTo_ = 0;
    /// The depth of the element whose content is replaced, 0 for none, and the entry that
    /// replaces it.
    std::size_t replacing_ = 0;
    std::size_t replacement_ = 0;
};

}  // namespace qern::util::xml
