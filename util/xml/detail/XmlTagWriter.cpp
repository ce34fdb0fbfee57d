#include "util/xml/detail/XmlTagWriter.h"

#include "util/xml/XmlStreamWriter.h"

namespace qern::util::xml::detail {
namespace {

// A line break with the indentation of up to sixteen open elements, for one append.
constexpr char lineBreak[] = "\r\n\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
constexpr std::size_t lineBreakTabs = sizeof lineBreak - 3;

}  // namespace

TagWriter::TagWriter(std::string& output, bool indent) : output_(output), indent_(indent) {}

void TagWriter::beginElement(PendingTag tag, std::string_view prefix, std::string_view localName,
                             const DefaultDeclaration& declaration) {
    beginTag(prefix, localName, declaration);
    // The caller may not declare the default namespace a second time on this tag.
    if (!declaration.uri.empty()) tagAttributes_.push({}, "xmlns");
    pendingTag_ = tag;
    if (tag == PendingTag::StartTag) openElements_.push(prefix, localName);
    endTagOnNewLine_ = tag == PendingTag::EmptyTag;
}

void TagWriter::textElement(std::string_view prefix, std::string_view localName,
                            const DefaultDeclaration& declaration, std::string_view text,
                            std::size_t firstEscaped) {
    // What a start tag, the text and an end tag write, without pushing the name and popping
    // it again. Most elements of a document are such.
    beginTag(prefix, localName, declaration);
    append('>');
    appendText(text.data(), text.size(), firstEscaped);
    append("</", 2);
    appendName(prefix, localName);
    append('>');
    endTagOnNewLine_ = true;
}

void TagWriter::endElement() {
    closePendingTag();
    if (openElements_.empty()) {
        throw XmlStreamWriterException(
            "Fehler beim schreiben eines Elementendes: Es gibt kein offenes Element.");
    }
    const std::string_view name = openElements_.back();
    // The line break is indented by the elements still open around this one.
    if (endTagOnNewLine_) breakLine(openElements_.size() - 1);
    append("</", 2);
    append(name);
    append('>');
    openElements_.pop();
    endTagOnNewLine_ = true;
}

void TagWriter::endAllElements() {
    closePendingTag();
    while (!openElements_.empty())
        endElement();
}

void TagWriter::requireOpenTag() const {
    if (pendingTag_ == PendingTag::None) {
        throw XmlStreamWriterException(
            "Kann Attribut nicht schreiben, weil kein aktuelles Element vorhanden ist");
    }
}

void TagWriter::attribute(std::string_view prefix, std::string_view localName,
                          std::string_view value, std::size_t firstEscaped) {
    if (tagAttributes_.contains(prefix, localName)) {
        std::string name(prefix);
        if (!prefix.empty()) name += ':';
        name += localName;
        throw XmlStreamWriterException("Das Attribut \"" + name +
                                       "\" steht schon in diesem Element");
    }
    tagAttributes_.push(prefix, localName);
    appendAttribute(prefix, localName, value, firstEscaped);
}

void TagWriter::closePendingTag() {
    if (pendingTag_ == PendingTag::StartTag) {
        append('>');
    } else if (pendingTag_ == PendingTag::EmptyTag) {
        append("/>", 2);
    }
    pendingTag_ = PendingTag::None;
}

void TagWriter::breakLine() {
    breakLine(openElements_.size());
}

void TagWriter::breakLine(std::size_t depth) {
    if (!indent_ || !hasOutput_) return;
    if (depth <= lineBreakTabs) {
        output_.append(lineBreak, 2 + depth);
        return;
    }
    output_.append(lineBreak, 2);
    output_.append(depth, '\t');
}

void TagWriter::appendText(const char* data, std::size_t length, std::size_t firstEscaped) {
    appendEscaped(output_, data, length, firstEscaped, textBytes);
    if (length > 0) hasOutput_ = true;
}

void TagWriter::beginTag(std::string_view prefix, std::string_view localName,
                         const DefaultDeclaration& declaration) {
    closePendingTag();
    breakLine(openElements_.size());
    append('<');
    appendName(prefix, localName);
    tagAttributes_.clear();
    // The declaration comes right after the name, before the caller's own attributes.
    if (!declaration.uri.empty()) {
        appendAttribute({}, "xmlns", declaration.uri, declaration.firstEscaped);
    }
}

// The start-element forms write the colon whatever the prefix is, and have refused an empty
// one; the empty-element forms leave it out.
void TagWriter::appendName(std::string_view prefix, std::string_view localName) {
    if (!prefix.empty()) {
        append(prefix);
        append(':');
    }
    append(localName);
}

void TagWriter::appendAttribute(std::string_view prefix, std::string_view localName,
                                std::string_view value, std::size_t firstEscaped) {
    append(' ');
    appendName(prefix, localName);
    append("=\"", 2);
    appendEscaped(output_, value.data(), value.size(), firstEscaped, attributeBytes);
    append('"');
}

}  // namespace qern::util::xml::detail
