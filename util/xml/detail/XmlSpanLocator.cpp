#include "util/xml/detail/XmlSpanLocator.h"

#include "util/xml/detail/ByteScan.h"

#include <algorithm>
#include <cstring>

namespace qern::util::xml {

namespace {

bool byteIs(const char* text, std::uint32_t length, std::uint32_t at, unsigned char value) {
    return at < length && static_cast<unsigned char>(text[at]) == value;
}

// The parser tells the encoding it decodes with only through the XML declaration, and
// there UTF-16 without its byte order; the first bytes tell the rest. UTF-32 is told apart
// first, the parser's way: its little-endian mark begins like that of UTF-16.
XmlUnitLayout layoutOf(const char* text, std::uint32_t length) {
    const auto bytesAre = [&](unsigned char b0, unsigned char b1, unsigned char b2,
                              unsigned char b3) {
        return byteIs(text, length, 0, b0) && byteIs(text, length, 1, b1) &&
               byteIs(text, length, 2, b2) && byteIs(text, length, 3, b3);
    };
    if (bytesAre(0xFF, 0xFE, 0, 0) || bytesAre('<', 0, 0, 0)) return {4, false};
    if (bytesAre(0, 0, 0xFE, 0xFF) || bytesAre(0, 0, 0, '<')) return {4, true};
    if (byteIs(text, length, 0, 0xFF) && byteIs(text, length, 1, 0xFE)) return {2, false};
    if (byteIs(text, length, 0, 0xFE) && byteIs(text, length, 1, 0xFF)) return {2, true};
    if (byteIs(text, length, 0, '<') && byteIs(text, length, 1, 0)) return {2, false};
    if (byteIs(text, length, 0, 0) && byteIs(text, length, 1, '<')) return {2, true};
    return {1, false};
}

// The marks of UTF-8 and UTF-16, whatever the layout: a document read in an expected
// single-byte encoding may still begin with one.
std::uint32_t markLengthOf(const char* text, std::uint32_t length) {
    if (byteIs(text, length, 0, 0xEF) && byteIs(text, length, 1, 0xBB) &&
        byteIs(text, length, 2, 0xBF)) {
        return 3;
    }
    const bool little = byteIs(text, length, 0, 0xFF) && byteIs(text, length, 1, 0xFE);
    const bool big = byteIs(text, length, 0, 0xFE) && byteIs(text, length, 1, 0xFF);
    return little || big ? 2 : 0;
}

// After the ">" that ends the tag whose name begins at `at`, or `end`. Quoted values may
// hold ">": the scan stops at the first ">" or quote, and goes on past a quote's partner.
inline const char* afterTagBytes(const char* at, const char* end) {
    for (;;) {
        at = detail::findAnyByte(at, end, '>', '"', '\'');
        if (at == end || *at == '>') return at == end ? end : at + 1;
        at = detail::findByte(at + 1, end, *at);
        if (at == end) return end;
        ++at;
    }
}

}  // namespace

void XmlSpanLocator::sniff(bool unitsFromBytes) {
    layout_ = unitsFromBytes ? layoutOf(text_, length_) : XmlUnitLayout{};
    mark_ = markLengthOf(text_, length_);
}

void XmlSpanLocator::settleOffsetBase(std::uint32_t tagEnd) {
    // Whether the parser counts a byte-order mark depends on whether an XML declaration
    // follows it; the root's start tag, which ends in ">", tells which it did.
    offsetSettled_ = true;
    if (mark_ == 0) return;
    // Where the markup can be followed, it tells; a ">" just before the parser's offset
    // may also be that of the declaration, when the root's tag is as long as the mark.
    const std::uint32_t rootEnd = tagEndFrom(nextTag(0));
    if (rootEnd == tagEnd + mark_) {
        offsetBase_ = mark_;
        return;
    }
    if (rootEnd == tagEnd) return;
    const std::uint32_t width = layout_.width;
    const auto closesTag = [&](std::uint32_t end) {
        return end >= width && end <= length_ && unitAt(end - width) == '>';
    };
    if (!closesTag(tagEnd) && closesTag(tagEnd + mark_)) offsetBase_ = mark_;
}

std::uint32_t XmlSpanLocator::tagStartBefore(std::uint32_t end) const {
    // The parser's offset after a tag is exact, while the one before its token is not
    // (after an entity reference it points into the replacement text). A tag holds no
    // "<" but its first, not even inside a quoted value, so the nearest one back is it.
    // The start tag last followed was found from its "<" on.
    if (followsMarkup_ && end == tagEnd_ && tagEnd_ != 0) return tagStart_;
    const std::uint32_t width = layout_.width;
    if (end > length_) end = length_ - length_ % width;
    if (width == 1) {
        for (std::uint32_t at = end; at > 0;) {
            if (text_[--at] == '<') return at;
        }
        return end;
    }
    for (std::uint32_t at = end; at >= width;) {
        at -= width;
        if (unitAt(at) == '<') return at;
    }
    return end;
}

std::uint32_t XmlSpanLocator::find(std::uint32_t unit, std::uint32_t from) const {
    if (layout_.width != 1) return findWide(unit, from);
    if (from >= length_) return length_;
    const char* const end = text_ + length_;
    return static_cast<std::uint32_t>(detail::findByte(text_ + from, end, static_cast<char>(unit)) -
                                      text_);
}

std::uint32_t XmlSpanLocator::findWide(std::uint32_t unit, std::uint32_t from) const {
    const std::uint32_t width = layout_.width;
    const std::uint32_t limit = length_ - length_ % width;
    for (std::uint32_t at = from; at < limit; at += width) {
        if (unitAt(at) == unit) return at;
    }
    return limit;
}

bool XmlSpanLocator::unitsAre(std::uint32_t at, const char* ascii) const {
    const std::uint32_t width = layout_.width;
    for (; *ascii != 0; ++ascii, at += width) {
        if (at + width > length_ || unitAt(at) != static_cast<unsigned char>(*ascii)) return false;
    }
    return true;
}

// The offset after the next `ascii` from `from` on, or the end of the text.
std::uint32_t XmlSpanLocator::after(const char* ascii, std::uint32_t from) const {
    const std::uint32_t width = layout_.width;
    const auto size = static_cast<std::uint32_t>(std::strlen(ascii));
    for (std::uint32_t at = find(static_cast<unsigned char>(ascii[0]), from); at + width <= length_;
         at = find(static_cast<unsigned char>(ascii[0]), at + width)) {
        if (unitsAre(at, ascii)) return at + size * width;
    }
    return length_ - length_ % width;
}

// A document type declaration ends at the first ">" outside its quoted literals and its
// internal subset; in the subset, comments and processing instructions may hold any of
// "]", ">" and quotes.
std::uint32_t XmlSpanLocator::afterDoctype(std::uint32_t at) const {
    const std::uint32_t width = layout_.width;
    const std::uint32_t limit = length_ - length_ % width;
    bool inSubset = false;
    for (at += 2 * width; at < limit;) {
        const std::uint32_t unit = unitAt(at);
        if (unit == '"' || unit == '\'') {
            at = find(unit, at + width) + width;
        } else if (inSubset && unit == '<' && unitsAre(at, "<!--")) {
            at = after("-->", at + 4 * width);
        } else if (inSubset && unit == '<' && unitsAre(at, "<?")) {
            at = after("?>", at + 2 * width);
        } else if (unit == '[') {
            inSubset = true;
            at += width;
        } else if (unit == ']') {
            inSubset = false;
            at += width;
        } else if (unit == (inSubset ? 0u : static_cast<std::uint32_t>('>'))) {
            // Outside the subset a ">" ends the declaration. Inside it, where a declaration
            // may begin, the parser takes a NUL for the end of its input and goes on after it
            // as if the whole declaration had ended; a NUL anywhere else in it is an error.
            return at + width;
        } else {
            at += width;
        }
    }
    return limit;
}

std::uint32_t XmlSpanLocator::nextTag(std::uint32_t from) const {
    if (layout_.width == 1 && from < length_) {
        const char* const end = text_ + length_;
        const char* const at = detail::findByte(text_ + from, end, '<');
        if (end - at > 1 && at[1] != '!' && at[1] != '?')
            return static_cast<std::uint32_t>(at - text_);
    }
    return nextTagPastOthers(from);
}

std::uint32_t XmlSpanLocator::nextTagPastOthers(std::uint32_t from) const {
    const std::uint32_t width = layout_.width;
    std::uint32_t at = find('<', from);
    while (at + 2 * width <= length_) {
        const std::uint32_t next = unitAt(at + width);
        if (next == '?') {
            at = after("?>", at + 2 * width);
        } else if (next != '!') {
            return at;
        } else if (unitsAre(at, "<!--")) {
            at = after("-->", at + 4 * width);
        } else if (unitsAre(at, "<![CDATA[")) {
            at = after("]]>", at + 9 * width);
        } else {
            at = afterDoctype(at);
        }
        at = find('<', at);
    }
    return length_ - length_ % width;
}

// The offset after the ">" of the tag that begins at `tagStart`; quoted values may hold ">".
std::uint32_t XmlSpanLocator::tagEndFrom(std::uint32_t tagStart) const {
    const std::uint32_t width = layout_.width;
    const std::uint32_t limit = length_ - length_ % width;
    if (width == 1) {
        if (tagStart + 1 >= length_) return length_;
        return static_cast<std::uint32_t>(afterTagBytes(text_ + tagStart + 1, text_ + length_) -
                                          text_);
    }
    for (std::uint32_t at = tagStart + width; at < limit; at += width) {
        const std::uint32_t unit = unitAt(at);
        if (unit == '>') return at + width;
        if (unit == '"' || unit == '\'') at = find(unit, at + width);
    }
    return limit;
}

inline std::uint32_t XmlSpanLocator::followStartTag(std::uint32_t tagStart, std::uint32_t tagEnd,
                                                    bool empty) {
    tagStart_ = tagStart;
    tagEnd_ = tagEnd;
    emptyPending_ = empty;
    cursor_ = tagEnd;
    contentStarts_.push_back(tagEnd);
    return tagEnd;
}

inline void XmlSpanLocator::followEndTag(std::uint32_t tagStart, std::uint32_t after,
                                         XmlContentSpan& span) {
    span.end = tagStart;
    span.after = after;
    span.start = contentStarts_.back();
    span.length = span.start < span.end ? span.end - span.start : 0;
    contentStarts_.pop_back();
}

std::uint32_t XmlSpanLocator::openNextElement() {
    const char* const end = text_ + length_;
    const char* const open =
        layout_.width == 1 && cursor_ < length_ ? detail::findByte(text_ + cursor_, end, '<') : end;
    if (end - open <= 1 || open[1] == '!' || open[1] == '?') return openElementPastOthers();
    // Most tags are single bytes with nothing to skip before them: found here without the
    // calls of the general way, and without the registers those calls would have to keep.
    const char* const close = afterTagBytes(open + 1, end);
    return followStartTag(static_cast<std::uint32_t>(open - text_),
                          static_cast<std::uint32_t>(close - text_),
                          close - open >= 3 && close[-2] == '/' && close[-1] == '>');
}

std::uint32_t XmlSpanLocator::openElementPastOthers() {
    const std::uint32_t width = layout_.width;
    const std::uint32_t tagStart = nextTag(cursor_);
    const std::uint32_t tagEnd = tagEndFrom(tagStart);
    return followStartTag(tagStart, tagEnd,
                          tagEnd >= tagStart + 3 * width && unitAt(tagEnd - 2 * width) == '/' &&
                              unitAt(tagEnd - width) == '>');
}

bool XmlSpanLocator::closeNextElement(XmlContentSpan& span) {
    if (contentStarts_.empty()) return false;
    const char* const end = text_ + length_;
    const char* const open = layout_.width == 1 && !emptyPending_ && cursor_ < length_
                                 ? detail::findByte(text_ + cursor_, end, '<')
                                 : end;
    if (end - open <= 1 || open[1] != '/') return closeElementPastOthers(span);
    // As at a start tag, for an end tag in single bytes with nothing to skip before it.
    const char* const close = detail::findByte(open + 2, end, '>');
    cursor_ = close == end ? length_ : static_cast<std::uint32_t>(close + 1 - text_);
    followEndTag(static_cast<std::uint32_t>(open - text_), cursor_, span);
    return true;
}

bool XmlSpanLocator::closeElementPastOthers(XmlContentSpan& span) {
    if (emptyPending_) {
        emptyPending_ = false;
        followEndTag(tagStart_, cursor_, span);
        return true;
    }
    // An end tag holds no quote: its first ">" ends it.
    const std::uint32_t tagStart = nextTag(cursor_);
    cursor_ = std::min(find('>', tagStart) + layout_.width, length_ - length_ % layout_.width);
    followEndTag(tagStart, cursor_, span);
    return true;
}

void XmlSpanLocator::scanStartTag(std::uint32_t start, std::uint32_t end,
                                  std::vector<XmlAttributeSpan>& attributes) const {
    attributes.clear();
    const std::uint32_t width = layout_.width;
    const auto more = [&](std::uint32_t at) { return at + width <= end; };
    std::uint32_t at = start + width;
    while (more(at) && !isSpace(unitAt(at)) && unitAt(at) != '>' && unitAt(at) != '/') {
        at += width;
    }
    for (;;) {
        while (more(at) && isSpace(unitAt(at)))
            at += width;
        if (!more(at) || unitAt(at) == '>' || unitAt(at) == '/') return;
        XmlAttributeSpan attribute{};
        attribute.nameStart = at;
        while (more(at) && !isSpace(unitAt(at)) && unitAt(at) != '=')
            at += width;
        attribute.nameEnd = at;
        while (more(at) && isSpace(unitAt(at)))
            at += width;
        if (!more(at) || unitAt(at) != '=') return;
        at += width;
        while (more(at) && isSpace(unitAt(at)))
            at += width;
        if (!more(at)) return;
        const std::uint32_t quote = unitAt(at);
        if (quote != '"' && quote != '\'') return;
        at += width;
        attribute.valueStart = at;
        while (more(at) && unitAt(at) != quote)
            at += width;
        if (!more(at)) return;
        attribute.valueEnd = at;
        at += width;
        attributes.push_back(attribute);
    }
}

std::uint32_t XmlSpanLocator::tagNameEnd(std::uint32_t tagStart, std::uint32_t end) const {
    const std::uint32_t width = layout_.width;
    std::uint32_t nameEnd = tagStart + width;
    while (nameEnd + width <= end && !isSpace(unitAt(nameEnd)) && unitAt(nameEnd) != '/' &&
           unitAt(nameEnd) != '>') {
        nameEnd += width;
    }
    return nameEnd;
}

void XmlSpanLocator::reset() {
    text_ = nullptr;
    length_ = 0;
    layout_ = XmlUnitLayout();
    mark_ = 0;
    offsetBase_ = 0;
    offsetSettled_ = false;
    contentStarts_.clear();
    followsMarkup_ = false;
    cursor_ = 0;
    tagStart_ = 0;
    tagEnd_ = 0;
    emptyPending_ = false;
}

}  // namespace qern::util::xml
