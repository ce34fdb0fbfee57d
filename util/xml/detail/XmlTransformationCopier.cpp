/*
 * Copies the source lazily: `copiedUpTo_` marks how far it has been written out or replaced, and
 * bytes move only when a matched element starts or ends, or when `copyRest` runs last. A matching
 * start tag stores its depth in `replacing_`, which keeps nested elements from matching until the
 * end tag at that depth passes the old content through the function. Offsets count bytes, so
 * markup added here is written in the code unit layout of the source.
 */
#include "util/xml/detail/XmlTransformationCopier.h"

namespace qern::util::xml {

XmlTransformationCopier::XmlTransformationCopier(const XmlTransformations* transformations,
                                                 std::string* output, std::uint32_t length,
                                                 const XmlSpanLocator& spans, PathMatcher& matcher)
    : output_(output), length_(length), spans_(spans) {
    if (transformations != nullptr) {
        for (const XmlTransformations::Entry& entry : transformations->entries()) {
            transformations_.push_back({XPath(entry.path), entry.function});
        }
        followed_.reserve(transformations_.size());
        for (const Transformation& transformation : transformations_) {
            followed_.emplace_back(transformation.pattern, matcher);
        }
    }
    if (output_ != nullptr && output_->size() <= length_ && output_->capacity() != length_) {
        output_->reserve(length_);
    }
}

void XmlTransformationCopier::startReplacing(const PathMatcher& matcher, const XPath& here,
                                             std::uint32_t tagEnd) {
    // Inside an element whose content is replaced nothing is written, so matches there are
    // passed over; of several entries for one element the first wins.
    for (std::size_t i = 0; i < followed_.size(); ++i) {
        if (!followed_[i].isAt(matcher, here)) continue;
        const char* text = spans_.text();
        // The start tag itself goes out unchanged, attributes included, so that what is still
        // pending afterwards begins with the content.
        if (copiedUpTo_ < tagEnd) output_->append(text + copiedUpTo_, tagEnd - copiedUpTo_);
        copiedUpTo_ = tagEnd;
        replacing_ = here.size();
        replacement_ = i;
        break;
    }
}

void XmlTransformationCopier::replaceContent(std::uint32_t end, std::uint32_t after) {
    replacing_ = 0;
    ITransformationFunction& function = *transformations_[replacement_].function;
    const char* text = spans_.text();
    // In `<a>xy</a>` the start tag leaves `copiedUpTo_` at 3 and `end` is 5: "xy" is transformed,
    // and the end tag stays pending for a later copy. `<a></a>` also comes here, with 3 and 3, and
    // an empty old content.
    if (copiedUpTo_ <= end) {
        const std::string old(text + copiedUpTo_, end - copiedUpTo_);
        output_->append(function.transform(old));
        copiedUpTo_ = end;
        return;
    }
    // An empty-element tag, which the start copied whole: it is reopened as a start tag
    // and closed with the name as the tag writes it, in the document's own bytes.
    const std::string content = function.transform(std::string());
    if (content.empty()) return;
    const XmlUnitLayout& layout = spans_.layout();
    const std::uint32_t width = layout.width;
    const std::uint32_t tagStart = spans_.tagStartBefore(after);
    const std::uint32_t nameEnd = spans_.tagNameEnd(tagStart, after);
    const std::size_t size = output_->size();
    const std::size_t close = std::size_t{2} * width;  // the "/>" that ends the tag
    // Counts code units back from the end of the output, 1 being the last, and gives the byte that
    // holds the ASCII value in either byte order.
    const auto outputUnit = [&](std::size_t back) {
        const std::size_t at = size - back * width;
        return layout.bigEndian ? (*output_)[at + width - 1] : (*output_)[at];
    };
    if (size < close || outputUnit(2) != '/' || outputUnit(1) != '>') return;
    // With content X, `<p:a b="1"/>` becomes `<p:a b="1">X</p:a>`: the "/>" is cut off, and the
    // name is taken from behind the "<" up to `nameEnd`.
    output_->resize(size - close);
    appendMarkup(">");
    output_->append(content);
    appendMarkup("</");
    output_->append(text + tagStart + width, nameEnd - tagStart - width);
    appendMarkup(">");
    copiedUpTo_ = after;
}

void XmlTransformationCopier::copyRest() {
    if (output_ != nullptr && copiedUpTo_ < length_) {
        output_->append(spans_.text() + copiedUpTo_, length_ - copiedUpTo_);
    }
}

void XmlTransformationCopier::appendMarkup(const char* ascii) {
    const XmlUnitLayout& layout = spans_.layout();
    for (const char* c = ascii; *c != 0; ++c) {
        if (layout.width == 1) {
            output_->push_back(*c);
        } else if (layout.bigEndian) {
            output_->push_back('\0');
            output_->push_back(*c);
        } else {
            output_->push_back(*c);
            output_->push_back('\0');
        }
    }
}

}  // namespace qern::util::xml
