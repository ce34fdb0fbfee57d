#include "util/xml/XmlStreamWriter.h"

#include "util/Text.h"

namespace qern::util::xml {
namespace {

constexpr char lineBreak[] = "\r\n";

const char* escapeTextByte(char c) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        default:
            return nullptr;
    }
}

const char* escapeAttributeByte(char c) {
    return c == '"' ? "&quot;" : escapeTextByte(c);
}

// Most texts need no escaping at all: they are appended in one piece after a scan that
// stops at the first byte needing it. Otherwise the runs between such bytes are appended
// directly into the output, which saves building a separate escaped copy.
template <typename EscapeByte>
void appendEscaped(std::string& output, const char* data, std::size_t length,
                   EscapeByte escapeByte) {
    std::size_t first = 0;
    while (first < length && escapeByte(data[first]) == nullptr)
        ++first;
    if (first == length) {
        output.append(data, length);
        return;
    }
    output.reserve(output.size() + length);
    std::size_t runStart = 0;
    for (std::size_t i = first; i < length; ++i) {
        if (const char* piece = escapeByte(data[i])) {
            output.append(data + runStart, i - runStart);
            output.append(piece);
            runStart = i + 1;
        }
    }
    output.append(data + runStart, length - runStart);
}

}  // namespace

XmlStreamWriterException::XmlStreamWriterException(const std::string& message)
    : std::runtime_error(message) {}

XmlStreamWriterException::~XmlStreamWriterException() = default;

XmlStreamWriter::XmlStreamWriter(std::string& output, const std::string& encoding, bool indent)
    : encoding_(encoding), output_(output), indent_(indent) {}

void XmlStreamWriter::setDefaultNamespace(const std::string& uri) {
    defaultNamespace_ = uri;
}

void XmlStreamWriter::setPrefix(const std::string& prefix, const std::string& uri) {
    prefixes_[uri] = prefix;
}

std::string XmlStreamWriter::getPrefix(const std::string& uri) const {
    if (uri == defaultNamespace_) return {};
    const auto found = prefixes_.find(uri);
    if (found == prefixes_.end() || found->second.empty()) {
        throw XmlStreamWriterException("Namensraum nicht gefunden");
    }
    return found->second;
}

void XmlStreamWriter::setDefaultNamespaceDeclared(bool declared) {
    defaultNamespaceDeclared_ = declared;
}

void XmlStreamWriter::writeStartDocument() {
    writeStartDocument(encoding_, "1.0");
}

void XmlStreamWriter::writeStartDocument(const std::string& version) {
    writeStartDocument(encoding_, version);
}

void XmlStreamWriter::writeStartDocument(const std::string& encoding, const std::string& version) {
    writeProcessingInstruction("xml", "version=\"" + version + "\" encoding=\"" + encoding + "\"");
}

void XmlStreamWriter::writeEndDocument() {
    closePendingTag();
    while (!openElements_.empty())
        writeEndElement();
}

void XmlStreamWriter::writeStartElement(const std::string& localName) {
    closePendingTag();
    breakLine();
    append("<", 1);
    append(localName);
    pendingTag_ = PendingTag::StartTag;
    openElements_.push_back(localName);
    declareDefaultNamespace();
    endTagOnNewLine_ = false;
}

void XmlStreamWriter::writeStartElement(const std::string& namespaceUri,
                                        const std::string& localName) {
    const std::string prefix = getPrefix(namespaceUri);
    if (prefix.empty()) {
        writeStartElement(localName);
    } else {
        writeStartElement(prefix, localName, namespaceUri);
    }
}

void XmlStreamWriter::writeStartElement(const std::string& prefix, const std::string& localName,
                                        const std::string& /*namespaceUri*/) {
    closePendingTag();
    breakLine();
    std::string name;
    name.reserve(prefix.size() + 1 + localName.size());
    name.append(prefix).append(1, ':').append(localName);
    append("<", 1);
    append(name);
    pendingTag_ = PendingTag::StartTag;
    openElements_.push_back(std::move(name));
    declareDefaultNamespace();
    endTagOnNewLine_ = false;
}

void XmlStreamWriter::writeEmptyElement(const std::string& localName) {
    closePendingTag();
    breakLine();
    append("<", 1);
    append(localName);
    declareDefaultNamespace();
    endTagOnNewLine_ = true;
    pendingTag_ = PendingTag::EmptyTag;
}

void XmlStreamWriter::writeEmptyElement(const std::string& namespaceUri,
                                        const std::string& localName) {
    closePendingTag();
    writeEmptyElement(getPrefix(namespaceUri), namespaceUri, localName);
}

void XmlStreamWriter::writeEmptyElement(const std::string& prefix,
                                        const std::string& /*namespaceUri*/,
                                        const std::string& localName) {
    closePendingTag();
    breakLine();
    append("<", 1);
    if (!prefix.empty()) {
        append(prefix);
        append(":", 1);
    }
    append(localName);
    declareDefaultNamespace();
    endTagOnNewLine_ = true;
    pendingTag_ = PendingTag::EmptyTag;
}

void XmlStreamWriter::writeEndElement() {
    closePendingTag();
    if (openElements_.empty()) {
        throw XmlStreamWriterException(
            "Fehler beim schreiben eines Elementendes: Es gibt kein offenes Element.");
    }
    const std::string name = std::move(openElements_.back());
    openElements_.pop_back();
    if (endTagOnNewLine_) breakLine();
    append("</", 2);
    append(name);
    append(">", 1);
    endTagOnNewLine_ = true;
}

void XmlStreamWriter::writeAttribute(const std::string& localName, const std::string& value) {
    requireOpenTag();
    append(" ", 1);
    append(localName);
    writeAttributeValue(value);
}

void XmlStreamWriter::writeAttribute(const std::string& namespaceUri, const std::string& localName,
                                     const std::string& value) {
    requireOpenTag();
    const std::string prefix = getPrefix(namespaceUri);
    append(" ", 1);
    if (!prefix.empty()) {
        append(prefix);
        append(":", 1);
    }
    append(localName);
    writeAttributeValue(value);
}

void XmlStreamWriter::writeAttribute(const std::string& prefix, const std::string& /*namespaceUri*/,
                                     const std::string& localName, const std::string& value) {
    requireOpenTag();
    append(" ", 1);
    append(prefix);
    append(":", 1);
    append(localName);
    writeAttributeValue(value);
}

void XmlStreamWriter::writeNamespace(const std::string& prefix, const std::string& namespaceUri) {
    writeAttribute("xmlns:" + prefix, namespaceUri);
}

void XmlStreamWriter::writeDefaultNamespace(const std::string& namespaceUri) {
    writeAttribute("xmlns", namespaceUri);
}

void XmlStreamWriter::writeCharacters(const std::string& text) {
    writeCharacters(text.data(), text.size());
}

void XmlStreamWriter::writeCharacters(const char* data, std::size_t length) {
    closePendingTag();
    appendEscaped(output_, data, length, escapeTextByte);
    if (length > 0) hasOutput_ = true;
}

void XmlStreamWriter::writeTextElement(const std::string& localName, const std::string& text) {
    if (text.empty()) {
        writeEmptyElement(localName);
        return;
    }
    writeStartElement(localName);
    writeCharacters(text);
    writeEndElement();
}

void XmlStreamWriter::writeTextElement(const std::string& namespaceUri,
                                       const std::string& localName, const std::string& text) {
    if (text.empty()) {
        writeEmptyElement(namespaceUri, localName);
        return;
    }
    writeStartElement(namespaceUri, localName);
    writeCharacters(text);
    writeEndElement();
}

void XmlStreamWriter::writeTextElementIfNotEmpty(const std::string& localName,
                                                 const std::string& text) {
    if (!text.empty()) writeTextElement(localName, text);
}

void XmlStreamWriter::writeTextElementIfNotEmpty(const std::string& namespaceUri,
                                                 const std::string& localName,
                                                 const std::string& text) {
    if (!text.empty()) writeTextElement(namespaceUri, localName, text);
}

void XmlStreamWriter::writeComment(const std::string& text) {
    closePendingTag();
    append("<!--", 4);
    if (text.find("-->") == std::string::npos) {
        append(text);
    } else {
        append(replaceAll(text, "-->", "--&gt;"));
    }
    append("-->", 3);
}

void XmlStreamWriter::writeCData(const std::string& text) {
    static const std::string terminator = "]]>";
    closePendingTag();
    append("<![CDATA[", 9);
    std::size_t start = 0;
    for (std::size_t found = text.find(terminator); found != std::string::npos;
         found = text.find(terminator, start)) {
        // The "]]" closes this section; its ">" opens the next one.
        append(text.data() + start, found + 2 - start);
        append("]]><![CDATA[", 12);
        start = found + 2;
    }
    append(text.data() + start, text.size() - start);
    append("]]>", 3);
}

void XmlStreamWriter::writeDtd(const std::string& text) {
    closePendingTag();
    append("<!DOCTYPE ", 10);
    append(text);
    append(">", 1);
}

void XmlStreamWriter::writeProcessingInstruction(const std::string& target) {
    closePendingTag();
    breakLine();
    append("<?", 2);
    append(target);
    append("?>", 2);
}

void XmlStreamWriter::writeProcessingInstruction(const std::string& target,
                                                 const std::string& data) {
    closePendingTag();
    breakLine();
    append("<?", 2);
    append(target);
    append(" ", 1);
    if (data.find("?>") == std::string::npos) {
        append(data);
    } else {
        append(replaceAll(data, "?>", "?&gt;"));
    }
    append("?>", 2);
}

void XmlStreamWriter::writeRaw(const std::string& text) {
    writeRaw(text.data(), text.size());
}

void XmlStreamWriter::writeRaw(const char* data, std::size_t length) {
    closePendingTag();
    append(data, length);
}

void XmlStreamWriter::append(const char* data, std::size_t length) {
    if (length == 0) return;
    output_.append(data, length);
    hasOutput_ = true;
}

void XmlStreamWriter::append(const std::string& text) {
    append(text.data(), text.size());
}

void XmlStreamWriter::closePendingTag() {
    if (pendingTag_ == PendingTag::StartTag) {
        append(">", 1);
    } else if (pendingTag_ == PendingTag::EmptyTag) {
        append("/>", 2);
    }
    pendingTag_ = PendingTag::None;
}

void XmlStreamWriter::breakLine() {
    if (!indent_ || !hasOutput_) return;
    output_.append(lineBreak, sizeof lineBreak - 1);
    output_.append(openElements_.size(), '\t');
}

void XmlStreamWriter::declareDefaultNamespace() {
    if (defaultNamespaceDeclared_) return;
    const PendingTag pending = pendingTag_;
    pendingTag_ = PendingTag::StartTag;
    if (!defaultNamespace_.empty()) writeAttribute("xmlns", defaultNamespace_);
    pendingTag_ = pending;
    defaultNamespaceDeclared_ = true;
}

void XmlStreamWriter::requireOpenTag() const {
    if (pendingTag_ == PendingTag::None) {
        throw XmlStreamWriterException(
            "Kann Attribut nicht schreiben, weil kein aktuelles Element vorhanden ist");
    }
}

void XmlStreamWriter::writeAttributeValue(const std::string& value) {
    append("=\"", 2);
    appendEscaped(output_, value.data(), value.size(), escapeAttributeByte);
    append("\"", 1);
}

}  // namespace qern::util::xml
