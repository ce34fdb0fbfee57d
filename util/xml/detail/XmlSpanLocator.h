#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace qern::util::xml {

/// How the bytes of a document hold the ASCII characters of its markup.
struct XmlUnitLayout {
    /// Bytes per code unit: 1, 2 for UTF-16, or 4 for UTF-32, whose markup is not located.
    std::uint32_t width = 1;
    bool bigEndian = false;
};

/// The byte offsets of an attribute's name and of its value between the quotes, within
/// the text of a start tag.
struct XmlAttributeSpan {
    std::uint32_t nameStart, nameEnd, valueStart, valueEnd;
    /// Of the name as the parser reports it; set when the tag is indexed.
    std::uint32_t hash;
};

/// What an element's end gives: its content, between the end of its start tag and the
/// "<" of its end tag, and the offset after the end tag.
struct XmlContentSpan {
    std::uint32_t start;
    std::uint32_t length;
    std::uint32_t end;
    std::uint32_t after;
};

/// Finds the places that the parser reports among the document's bytes. It owns what the
/// first bytes say (the unit layout and the byte-order mark), looked at once per document,
/// and turns the parser's offsets into the spans of contents and of attribute values. Where
/// the markup can be followed in the bytes, it follows it instead, tag by tag, as the
/// parser reports them, and the parser need not count its offsets. It lives in the reader
/// state, since a read that continues another goes on in the same bytes with elements open.
class XmlSpanLocator {
public:
    /// The bytes of this read; a read that continues another gives the same bytes again.
    void setText(const char* text, std::uint32_t length) {
        text_ = text;
        length_ = length;
    }
    const char* text() const { return text_; }

    /// Looks at the first bytes of a new document: for its byte-order mark, and, when
    /// `unitsFromBytes`, for the layout of its units; otherwise the markup is taken as
    /// single bytes, as in an expected encoding that is not UTF-16.
    void sniff(bool unitsFromBytes);
    const XmlUnitLayout& layout() const { return layout_; }
    /// The length of the byte-order mark, 0 for none.
    std::uint32_t markLength() const { return mark_; }

    /// Whether the places are found by following the markup (see `followsMarkup`) rather
    /// than from the parser's offsets; chosen before a new document's parse begins.
    void followMarkup(bool follow) { followsMarkup_ = follow; }
    bool followsMarkup() const { return followsMarkup_; }

    /// As `openElement` and `closeElement`, for a document whose markup is followed: the
    /// next start tag, or end tag, after the last one, skipping comments, processing
    /// instructions, CDATA sections and the document type declaration. These give the
    /// places the parser's offsets give, since the parser reports the tags in the order of
    /// the bytes, and a "<" outside those skipped stands only at the start of a tag.
    std::uint32_t openNextElement();
    bool closeNextElement(XmlContentSpan& span);

    /// The offset after the start tag the parser has just read, in bytes of the text; it
    /// is pushed as the start of that element's content. The first start tag settles how
    /// the parser counts a byte-order mark.
    std::uint32_t openElement(std::uint64_t parserOffset) {
        if (!offsetSettled_) settleOffsetBase(textOffset(parserOffset));
        const std::uint32_t tagEnd = textOffset(parserOffset);
        contentStarts_.push_back(tagEnd);
        return tagEnd;
    }
    /// The span of the innermost open element, whose end tag the parser has just read;
    /// false when no element is open.
    bool closeElement(std::uint64_t parserOffset, XmlContentSpan& span) {
        if (contentStarts_.empty()) return false;
        span.after = textOffset(parserOffset);
        span.end = tagStartBefore(span.after);
        span.start = contentStarts_.back();
        span.length = span.start < span.end ? span.end - span.start : 0;
        contentStarts_.pop_back();
        return true;
    }

    /// The "<" of the tag that ends at `end`, or `end` when there is none.
    std::uint32_t tagStartBefore(std::uint32_t end) const;
    /// The attributes written in the start tag text[start, end), in the tag's order; a
    /// malformed rest of the tag ends the list.
    void scanStartTag(std::uint32_t start, std::uint32_t end,
                      std::vector<XmlAttributeSpan>& attributes) const;
    /// Where the name of the tag that begins at `tagStart` ends, no further than `end`.
    std::uint32_t tagNameEnd(std::uint32_t tagStart, std::uint32_t end) const;

    /// The code unit at a byte offset, in the document's byte order.
    std::uint32_t unitAt(std::uint32_t offset) const {
        const auto byte = [this](std::uint32_t at) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(text_[at]));
        };
        if (layout_.width == 1) return byte(offset);
        return layout_.bigEndian ? (byte(offset) << 8) | byte(offset + 1)
                                 : byte(offset) | (byte(offset + 1) << 8);
    }
    static bool isSpace(std::uint32_t unit) {
        return unit == ' ' || unit == '\t' || unit == '\r' || unit == '\n';
    }

    /// As new, for the next document; keeps the storage of the open elements.
    void reset();

private:
    std::uint32_t textOffset(std::uint64_t parserOffset) const {
        return static_cast<std::uint32_t>(parserOffset & 0xFFFFFFFFu) + offsetBase_;
    }
    void settleOffsetBase(std::uint32_t tagEnd);
    // The next `unit` from `from` on, or the end of the text.
    std::uint32_t find(std::uint32_t unit, std::uint32_t from) const;
    std::uint32_t findWide(std::uint32_t unit, std::uint32_t from) const;
    std::uint32_t after(const char* ascii, std::uint32_t from) const;
    bool unitsAre(std::uint32_t at, const char* ascii) const;
    // The "<" of the next tag from `from` on, start or end tag, past the markup that is no
    // tag; the end of the text when there is none.
    std::uint32_t nextTag(std::uint32_t from) const;
    std::uint32_t nextTagPastOthers(std::uint32_t from) const;
    std::uint32_t tagEndFrom(std::uint32_t tagStart) const;
    std::uint32_t afterDoctype(std::uint32_t at) const;
    // The ways of `openNextElement` and `closeNextElement` for the tags that are not in
    // single bytes or come after markup that is no tag, and for the end of an empty element.
    std::uint32_t openElementPastOthers();
    bool closeElementPastOthers(XmlContentSpan& span);
    // What both ways keep of the tag they found.
    std::uint32_t followStartTag(std::uint32_t tagStart, std::uint32_t tagEnd, bool empty);
    void followEndTag(std::uint32_t tagStart, std::uint32_t after, XmlContentSpan& span);

    const char* text_ = nullptr;
    std::uint32_t length_ = 0;
    XmlUnitLayout layout_;
    /// The length of the byte-order mark, 0 for none.
    std::uint32_t mark_ = 0;
    /// Added to the parser's offsets: without an XML declaration the parser leaves a
    /// byte-order mark out of its count. Settled at the first start tag.
    std::uint32_t offsetBase_ = 0;
    bool offsetSettled_ = false;
    /// Per open element: the offset after its start tag.
    std::vector<std::uint32_t> contentStarts_;
    bool followsMarkup_ = false;
    /// Where the markup followed so far ends.
    std::uint32_t cursor_ = 0;
    /// The last start tag followed, from its "<" to after its ">".
    std::uint32_t tagStart_ = 0;
    std::uint32_t tagEnd_ = 0;
    /// That tag closed its element itself ("/>"), and the parser has yet to report the end.
    bool emptyPending_ = false;
};

}  // namespace qern::util::xml
