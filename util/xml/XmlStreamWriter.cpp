#include "util/xml/XmlStreamWriter.h"

#include "util/Text.h"

namespace qern::util::xml {
namespace {

// A line break with the indentation of up to sixteen open elements, for one append.
constexpr char lineBreak[] = "\r\n\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
constexpr std::size_t lineBreakTabs = sizeof lineBreak - 3;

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

// The bytes that each escape function replaces, for a scan by table.
struct EscapedBytes {
    bool escaped[256];
    bool operator()(char c) const { return escaped[static_cast<unsigned char>(c)]; }
};

constexpr EscapedBytes escapedBytes(bool attribute) {
    EscapedBytes bytes{};
    bytes.escaped[static_cast<unsigned char>('&')] = true;
    bytes.escaped[static_cast<unsigned char>('<')] = true;
    bytes.escaped[static_cast<unsigned char>('>')] = true;
    bytes.escaped[static_cast<unsigned char>('"')] = attribute;
    return bytes;
}

constexpr EscapedBytes textBytes = escapedBytes(false);
constexpr EscapedBytes attributeBytes = escapedBytes(true);

// Most texts need no escaping at all: they are appended in one piece after a scan that
// stops at the first byte needing it. Otherwise the runs between such bytes are appended
// directly into the output, which saves building a separate escaped copy.
template <typename EscapeByte>
void appendEscaped(std::string& output, const char* data, std::size_t length,
                   const EscapedBytes& escaped, EscapeByte escapeByte) {
    std::size_t first = 0;
    while (first < length && !escaped(data[first]))
        ++first;
    if (first == length) {
        output.append(data, length);
        return;
    }
    output.reserve(output.size() + length);
    std::size_t runStart = 0;
    for (std::size_t i = first; i < length; ++i) {
        if (!escaped(data[i])) continue;
        output.append(data + runStart, i - runStart);
        output.append(escapeByte(data[i]));
        runStart = i + 1;
    }
    output.append(data + runStart, length - runStart);
}

}  // namespace

XmlStreamWriterException::XmlStreamWriterException(const std::string& message)
    : std::runtime_error(message) {}

XmlStreamWriterException::~XmlStreamWriterException() = default;

XmlStreamWriter::XmlStreamWriter(std::string& output, std::string_view encoding, bool indent)
    : encoding_(encoding), output_(output), indent_(indent) {}

void XmlStreamWriter::setDefaultNamespace(std::string_view uri) {
    defaultNamespace_ = uri;
}

void XmlStreamWriter::setPrefix(std::string_view prefix, std::string_view uri) {
    const auto found = prefixes_.find(uri);
    if (found != prefixes_.end()) {
        found->second.assign(prefix);
    } else {
        prefixes_.emplace(std::string(uri), std::string(prefix));
    }
}

std::string XmlStreamWriter::getPrefix(std::string_view uri) const {
    return std::string(prefixOf(uri));
}

std::string_view XmlStreamWriter::prefixOf(std::string_view uri) const {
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

void XmlStreamWriter::writeStartDocument(std::string_view version) {
    writeStartDocument(encoding_, version);
}

void XmlStreamWriter::writeStartDocument(std::string_view encoding, std::string_view version) {
    std::string data = "version=\"";
    data.append(version).append("\" encoding=\"").append(encoding).append("\"");
    writeProcessingInstruction("xml", data);
}

void XmlStreamWriter::writeEndDocument() {
    closePendingTag();
    while (!openStarts_.empty())
        writeEndElement();
}

void XmlStreamWriter::writeStartElement(std::string_view localName) {
    closePendingTag();
    breakLine();
    append('<');
    append(localName);
    pendingTag_ = PendingTag::StartTag;
    openStarts_.push_back(openNames_.size());
    openNames_.append(localName);
    declareDefaultNamespace();
    endTagOnNewLine_ = false;
}

void XmlStreamWriter::writeStartElement(std::string_view namespaceUri, std::string_view localName) {
    const std::string_view prefix = prefixOf(namespaceUri);
    if (prefix.empty()) {
        writeStartElement(localName);
    } else {
        writeStartElement(prefix, localName, namespaceUri);
    }
}

void XmlStreamWriter::writeStartElement(std::string_view prefix, std::string_view localName,
                                        std::string_view /*namespaceUri*/) {
    closePendingTag();
    breakLine();
    append('<');
    append(prefix);
    append(':');
    append(localName);
    pendingTag_ = PendingTag::StartTag;
    openStarts_.push_back(openNames_.size());
    openNames_.append(prefix).append(1, ':').append(localName);
    declareDefaultNamespace();
    endTagOnNewLine_ = false;
}

void XmlStreamWriter::writeEmptyElement(std::string_view localName) {
    closePendingTag();
    breakLine();
    append('<');
    append(localName);
    declareDefaultNamespace();
    endTagOnNewLine_ = true;
    pendingTag_ = PendingTag::EmptyTag;
}

void XmlStreamWriter::writeEmptyElement(std::string_view namespaceUri, std::string_view localName) {
    closePendingTag();
    writeEmptyElement(prefixOf(namespaceUri), namespaceUri, localName);
}

void XmlStreamWriter::writeEmptyElement(std::string_view prefix, std::string_view /*namespaceUri*/,
                                        std::string_view localName) {
    closePendingTag();
    breakLine();
    append('<');
    if (!prefix.empty()) {
        append(prefix);
        append(':');
    }
    append(localName);
    declareDefaultNamespace();
    endTagOnNewLine_ = true;
    pendingTag_ = PendingTag::EmptyTag;
}

void XmlStreamWriter::writeEndElement() {
    closePendingTag();
    if (openStarts_.empty()) {
        throw XmlStreamWriterException(
            "Fehler beim schreiben eines Elementendes: Es gibt kein offenes Element.");
    }
    const std::size_t start = openStarts_.back();
    openStarts_.pop_back();
    // The line break is indented by the elements still open around this one.
    if (endTagOnNewLine_) breakLine();
    append("</", 2);
    append(openNames_.data() + start, openNames_.size() - start);
    append('>');
    openNames_.resize(start);
    endTagOnNewLine_ = true;
}

void XmlStreamWriter::writeAttribute(std::string_view localName, std::string_view value) {
    requireOpenTag();
    append(' ');
    append(localName);
    writeAttributeValue(value);
}

void XmlStreamWriter::writeAttribute(std::string_view namespaceUri, std::string_view localName,
                                     std::string_view value) {
    requireOpenTag();
    const std::string_view prefix = prefixOf(namespaceUri);
    append(' ');
    if (!prefix.empty()) {
        append(prefix);
        append(':');
    }
    append(localName);
    writeAttributeValue(value);
}

void XmlStreamWriter::writeAttribute(std::string_view prefix, std::string_view /*namespaceUri*/,
                                     std::string_view localName, std::string_view value) {
    requireOpenTag();
    append(' ');
    append(prefix);
    append(':');
    append(localName);
    writeAttributeValue(value);
}

void XmlStreamWriter::writeNamespace(std::string_view prefix, std::string_view namespaceUri) {
    writeAttribute("xmlns", namespaceUri, prefix, namespaceUri);
}

void XmlStreamWriter::writeDefaultNamespace(std::string_view namespaceUri) {
    writeAttribute("xmlns", namespaceUri);
}

void XmlStreamWriter::writeCharacters(std::string_view text) {
    writeCharacters(text.data(), text.size());
}

void XmlStreamWriter::writeCharacters(const char* data, std::size_t length) {
    closePendingTag();
    appendEscaped(output_, data, length, textBytes, escapeTextByte);
    if (length > 0) hasOutput_ = true;
}

void XmlStreamWriter::writeTextElement(std::string_view localName, std::string_view text) {
    if (text.empty()) {
        writeEmptyElement(localName);
        return;
    }
    writeStartElement(localName);
    writeCharacters(text);
    writeEndElement();
}

void XmlStreamWriter::writeTextElement(std::string_view namespaceUri, std::string_view localName,
                                       std::string_view text) {
    if (text.empty()) {
        writeEmptyElement(namespaceUri, localName);
        return;
    }
    writeStartElement(namespaceUri, localName);
    writeCharacters(text);
    writeEndElement();
}

void XmlStreamWriter::writeTextElementIfNotEmpty(std::string_view localName,
                                                 std::string_view text) {
    if (!text.empty()) writeTextElement(localName, text);
}

void XmlStreamWriter::writeTextElementIfNotEmpty(std::string_view namespaceUri,
                                                 std::string_view localName,
                                                 std::string_view text) {
    if (!text.empty()) writeTextElement(namespaceUri, localName, text);
}

void XmlStreamWriter::writeComment(std::string_view text) {
    closePendingTag();
    append("<!--", 4);
    if (text.find("-->") == std::string_view::npos) {
        append(text);
    } else {
        append(replaceAll(std::string(text), "-->", "--&gt;"));
    }
    append("-->", 3);
}

void XmlStreamWriter::writeCData(std::string_view text) {
    static constexpr std::string_view terminator = "]]>";
    closePendingTag();
    append("<![CDATA[", 9);
    std::size_t start = 0;
    for (std::size_t found = text.find(terminator); found != std::string_view::npos;
         found = text.find(terminator, start)) {
        // The "]]" closes this section; its ">" opens the next one.
        append(text.data() + start, found + 2 - start);
        append("]]><![CDATA[", 12);
        start = found + 2;
    }
    append(text.data() + start, text.size() - start);
    append("]]>", 3);
}

void XmlStreamWriter::writeDtd(std::string_view text) {
    closePendingTag();
    append("<!DOCTYPE ", 10);
    append(text);
    append('>');
}

void XmlStreamWriter::writeProcessingInstruction(std::string_view target) {
    closePendingTag();
    breakLine();
    append("<?", 2);
    append(target);
    append("?>", 2);
}

void XmlStreamWriter::writeProcessingInstruction(std::string_view target, std::string_view data) {
    closePendingTag();
    breakLine();
    append("<?", 2);
    append(target);
    append(' ');
    if (data.find("?>") == std::string_view::npos) {
        append(data);
    } else {
        append(replaceAll(std::string(data), "?>", "?&gt;"));
    }
    append("?>", 2);
}

void XmlStreamWriter::writeRaw(std::string_view text) {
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

void XmlStreamWriter::append(char c) {
    output_.push_back(c);
    hasOutput_ = true;
}

void XmlStreamWriter::append(std::string_view text) {
    append(text.data(), text.size());
}

void XmlStreamWriter::closePendingTag() {
    if (pendingTag_ == PendingTag::StartTag) {
        append('>');
    } else if (pendingTag_ == PendingTag::EmptyTag) {
        append("/>", 2);
    }
    pendingTag_ = PendingTag::None;
}

void XmlStreamWriter::breakLine() {
    if (!indent_ || !hasOutput_) return;
    const std::size_t depth = openStarts_.size();
    if (depth <= lineBreakTabs) {
        output_.append(lineBreak, 2 + depth);
        return;
    }
    output_.append(lineBreak, 2);
    output_.append(depth, '\t');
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

void XmlStreamWriter::writeAttributeValue(std::string_view value) {
    append("=\"", 2);
    appendEscaped(output_, value.data(), value.size(), attributeBytes, escapeAttributeByte);
    append('"');
}

}  // namespace qern::util::xml
