#pragma once

#include "util/xml/detail/XmlWriterBookkeeping.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace qern::util::xml::detail {

/// A tag still open for attributes: none, "<name" of an empty-element tag, which "/>" will
/// close, or "<name" of a start tag, which ">" will close.
enum class PendingTag { None, EmptyTag, StartTag };

/// The output of a stream writer and its layout: the pending tag with the names of its
/// attributes, the open elements, and where line breaks go. Everything it is given has been
/// checked, so it refuses only what its own state decides: an end tag with nothing open and
/// an attribute the tag already has or cannot take.
class TagWriter {
public:
    /// Appends to `output`, which must outlive it; with `indent`, every element tag and
    /// instruction but the first output starts a line, indented by one tab per open element.
    TagWriter(std::string& output, bool indent);

    /// Closes the pending tag and begins a new one with `tag` pending: after a line break,
    /// "<", the name (`prefix`:`localName`, `localName` alone for an empty prefix) and the
    /// declaration. A start tag goes onto the open elements.
    void beginElement(PendingTag tag, std::string_view prefix, std::string_view localName,
                      const DefaultDeclaration& declaration);
    /// A whole element holding `text`, which has passed the text byte check: it ends where it
    /// begins, so its name never goes onto the open elements.
    void textElement(std::string_view prefix, std::string_view localName,
                     const DefaultDeclaration& declaration, std::string_view text,
                     std::size_t firstEscaped);
    /// Throws "Fehler beim schreiben eines Elementendes: Es gibt kein offenes Element." after
    /// the pending tag has been closed, when no element is open.
    void endElement();
    void endAllElements();

    /// Throws "Kann Attribut nicht schreiben, weil kein aktuelles Element vorhanden ist" when
    /// no tag is pending.
    void requireOpenTag() const;
    /// On the pending tag; refuses a name it has already, before anything is written. The
    /// value has passed the attribute byte check.
    void attribute(std::string_view prefix, std::string_view localName, std::string_view value,
                   std::size_t firstEscaped);

    void closePendingTag();
    /// The line break and indentation that an instruction starts with.
    void breakLine();
    /// Text-escaped, from a text that has passed the text byte check.
    void appendText(const char* data, std::size_t length, std::size_t firstEscaped);
    /// As it is.
    void append(const char* data, std::size_t length) {
        if (length == 0) return;
        output_.append(data, length);
        hasOutput_ = true;
    }
    void append(std::string_view text) { append(text.data(), text.size()); }
    void append(char c) {
        output_.push_back(c);
        hasOutput_ = true;
    }

private:
    void beginTag(std::string_view prefix, std::string_view localName,
                  const DefaultDeclaration& declaration);
    void breakLine(std::size_t depth);
    void appendName(std::string_view prefix, std::string_view localName);
    void appendAttribute(std::string_view prefix, std::string_view localName,
                         std::string_view value, std::size_t firstEscaped);

    std::string& output_;
    NameList openElements_;
    NameList tagAttributes_;
    PendingTag pendingTag_ = PendingTag::None;
    bool indent_;
    bool hasOutput_ = false;
    bool endTagOnNewLine_ = false;
};

}  // namespace qern::util::xml::detail
