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

// What a byte is to a context: written as it is, escaped, or refused. The refused bytes are
// the C0 controls but tab, line feed and carriage return, which no XML 1.0 document may
// hold, escaped or not; in every ASCII-based encoding they are those characters.
enum class ByteKind : unsigned char { Plain, Escaped, Forbidden };

struct ByteKinds {
    ByteKind kinds[256];
    ByteKind operator()(char c) const { return kinds[static_cast<unsigned char>(c)]; }
};

constexpr ByteKinds byteKinds(const char* escaped) {
    ByteKinds bytes{};
    for (int c = 0; c < 0x20; ++c) {
        if (c != '\t' && c != '\n' && c != '\r') bytes.kinds[c] = ByteKind::Forbidden;
    }
    for (; *escaped != '\0'; ++escaped)
        bytes.kinds[static_cast<unsigned char>(*escaped)] = ByteKind::Escaped;
    return bytes;
}

constexpr ByteKinds verbatimBytes = byteKinds("");
constexpr ByteKinds textBytes = byteKinds("&<>");
constexpr ByteKinds attributeBytes = byteKinds("&<>\"");

XmlStreamWriterException forbiddenByte(char c) {
    return XmlStreamWriterException("Zeichen " +
                                    formatString(8, "0x%02X", static_cast<unsigned char>(c)) +
                                    " ist in XML nicht erlaubt");
}

// Checks the whole text before anything of it is written, and returns where the first byte
// to escape is (`length` when there is none). Most texts hold neither kind of byte and
// take the first loop alone.
std::size_t checkBytes(const char* data, std::size_t length, const ByteKinds& kinds) {
    std::size_t i = 0;
    while (i < length && kinds(data[i]) == ByteKind::Plain)
        ++i;
    const std::size_t firstEscaped = i;
    for (; i < length; ++i) {
        if (kinds(data[i]) == ByteKind::Forbidden) throw forbiddenByte(data[i]);
    }
    return firstEscaped;
}

std::size_t checkBytes(std::string_view text, const ByteKinds& kinds) {
    return checkBytes(text.data(), text.size(), kinds);
}

// Most texts need no escaping at all: they are appended in one piece. Otherwise the runs
// between the bytes to escape are appended directly into the output, which saves building
// a separate escaped copy.
template <typename EscapeByte>
void appendEscaped(std::string& output, const char* data, std::size_t length,
                   std::size_t firstEscaped, const ByteKinds& kinds, EscapeByte escapeByte) {
    if (firstEscaped == length) {
        output.append(data, length);
        return;
    }
    output.reserve(output.size() + length);
    std::size_t runStart = 0;
    for (std::size_t i = firstEscaped; i < length; ++i) {
        if (kinds(data[i]) != ByteKind::Escaped) continue;
        output.append(data + runStart, i - runStart);
        output.append(escapeByte(data[i]));
        runStart = i + 1;
    }
    output.append(data + runStart, length - runStart);
}

// Names as a namespace-aware reader takes them, judged on their ASCII bytes: letters,
// digits and "_-.", not starting with a digit, "-" or ".", and a colon only between a
// prefix and a local name. Bytes above 127 are the encoding's business, which the writer
// does not know, and pass.
constexpr unsigned char notInName = 1;
constexpr unsigned char notFirst = 2;
constexpr unsigned char colon = 4;

struct NameBytes {
    unsigned char flags[256];
    unsigned char operator()(char c) const { return flags[static_cast<unsigned char>(c)]; }
};

constexpr NameBytes nameBytes() {
    NameBytes bytes{};
    for (int c = 0; c < 0x80; ++c) {
        const bool letter = c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool inner = c == '-' || c == '.' || (c >= '0' && c <= '9');
        bytes.flags[c] = letter ? 0 : inner ? notFirst : notInName;
    }
    bytes.flags[static_cast<unsigned char>(':')] = notFirst | colon;
    return bytes;
}

constexpr NameBytes nameFlags = nameBytes();

// Every element name passes here: the flags of its bytes are gathered in one pass without
// a branch, and only a name with a colon is looked at again. With `prefixed` false the
// name must be a local name.
bool isName(std::string_view name, bool prefixed) {
    if (name.empty() || nameFlags(name[0]) != 0) return false;
    unsigned char flags = 0;
    for (std::size_t i = 1; i < name.size(); ++i)
        flags |= nameFlags(name[i]);
    if ((flags & notInName) != 0) return false;
    if ((flags & colon) == 0) return true;
    const std::size_t at = name.find(':');
    return prefixed && at + 1 < name.size() && nameFlags(name[at + 1]) == 0 &&
           name.find(':', at + 1) == std::string_view::npos;
}

bool isLocalName(std::string_view name) {
    return isName(name, false);
}

bool isQualifiedName(std::string_view name) {
    return isName(name, true);
}

XmlStreamWriterException invalidName(std::string_view name) {
    return XmlStreamWriterException("Ung\xFCltiger XML-Name: \"" + std::string(name) + "\"");
}

void requireName(std::string_view name) {
    if (!isQualifiedName(name)) throw invalidName(name);
}

// For the forms that write the colon whatever the prefix is.
void requireName(std::string_view prefix, std::string_view localName) {
    if (!isLocalName(prefix) || !isLocalName(localName)) {
        throw invalidName(std::string(prefix) + ":" + std::string(localName));
    }
}

// For the forms that leave the colon out with an empty prefix.
void requireOptionallyPrefixedName(std::string_view prefix, std::string_view localName) {
    if (prefix.empty()) {
        requireName(localName);
    } else {
        requireName(prefix, localName);
    }
}

// A comment ends at "--" and may not end in "-" either, since no escape works inside it.
void requireComment(std::string_view text) {
    if (text.find("--") != std::string_view::npos || (!text.empty() && text.back() == '-')) {
        throw XmlStreamWriterException(
            "Ein Kommentar darf weder \"--\" enthalten noch auf \"-\" enden");
    }
}

// Whether `stored`, a name as written into the tag, is `prefix`:`localName` (`localName`
// alone for an empty prefix).
bool sameName(std::string_view stored, std::string_view prefix, std::string_view localName) {
    if (prefix.empty()) return stored == localName;
    return stored.size() == prefix.size() + 1 + localName.size() &&
           stored.substr(0, prefix.size()) == prefix && stored[prefix.size()] == ':' &&
           stored.substr(prefix.size() + 1) == localName;
}

XmlStreamWriterException namespaceNotFound() {
    return XmlStreamWriterException("Namensraum nicht gefunden");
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
    requireName(localName);
    requireDeclarableNamespace();
    startTag({}, localName, PendingTag::StartTag);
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
    requireName(prefix, localName);
    requireDeclarableNamespace();
    startTag(prefix, localName, PendingTag::StartTag);
}

void XmlStreamWriter::writeEmptyElement(std::string_view localName) {
    writeEmptyElement({}, {}, localName);
}

void XmlStreamWriter::writeEmptyElement(std::string_view namespaceUri, std::string_view localName) {
    const std::optional<std::string_view> prefix = findPrefix(namespaceUri);
    if (!prefix) {
        closePendingTag();
        throw namespaceNotFound();
    }
    writeEmptyElement(*prefix, namespaceUri, localName);
}

void XmlStreamWriter::writeEmptyElement(std::string_view prefix, std::string_view /*namespaceUri*/,
                                        std::string_view localName) {
    requireOptionallyPrefixedName(prefix, localName);
    requireDeclarableNamespace();
    startTag(prefix, localName, PendingTag::EmptyTag);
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
    requireName(localName);
    checkedAttribute({}, localName, value);
}

void XmlStreamWriter::writeAttribute(std::string_view namespaceUri, std::string_view localName,
                                     std::string_view value) {
    requireOpenTag();
    const std::string_view prefix = prefixOf(namespaceUri);
    requireOptionallyPrefixedName(prefix, localName);
    checkedAttribute(prefix, localName, value);
}

void XmlStreamWriter::writeAttribute(std::string_view prefix, std::string_view /*namespaceUri*/,
                                     std::string_view localName, std::string_view value) {
    requireOpenTag();
    requireName(prefix, localName);
    checkedAttribute(prefix, localName, value);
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
    const std::size_t firstEscaped = checkBytes(data, length, textBytes);
    closePendingTag();
    appendText(data, length, firstEscaped);
}

void XmlStreamWriter::writeTextElement(std::string_view localName, std::string_view text) {
    if (text.empty()) {
        writeEmptyElement(localName);
        return;
    }
    requireName(localName);
    requireDeclarableNamespace();
    textElement({}, localName, text, checkBytes(text, textBytes));
}

void XmlStreamWriter::writeTextElement(std::string_view namespaceUri, std::string_view localName,
                                       std::string_view text) {
    if (text.empty()) {
        writeEmptyElement(namespaceUri, localName);
        return;
    }
    const std::string_view prefix = prefixOf(namespaceUri);
    requireOptionallyPrefixedName(prefix, localName);
    requireDeclarableNamespace();
    textElement(prefix, localName, text, checkBytes(text, textBytes));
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
    checkBytes(text, verbatimBytes);
    requireComment(text);
    closePendingTag();
    append("<!--", 4);
    append(text);
    append("-->", 3);
}

void XmlStreamWriter::writeCData(std::string_view text) {
    static constexpr std::string_view terminator = "]]>";
    checkBytes(text, verbatimBytes);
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
    checkBytes(text, verbatimBytes);
    closePendingTag();
    append("<!DOCTYPE ", 10);
    append(text);
    append('>');
}

void XmlStreamWriter::writeProcessingInstruction(std::string_view target) {
    if (!isLocalName(target)) throw invalidName(target);
    closePendingTag();
    breakLine();
    append("<?", 2);
    append(target);
    append("?>", 2);
}

void XmlStreamWriter::writeProcessingInstruction(std::string_view target, std::string_view data) {
    if (!isLocalName(target)) throw invalidName(target);
    checkBytes(data, verbatimBytes);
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
    checkBytes(data, length, verbatimBytes);
    closePendingTag();
    append(data, length);
}

std::string_view XmlStreamWriter::prefixOf(std::string_view uri) const {
    const std::optional<std::string_view> prefix = findPrefix(uri);
    if (!prefix) throw namespaceNotFound();
    return *prefix;
}

std::optional<std::string_view> XmlStreamWriter::findPrefix(std::string_view uri) const {
    if (uri == defaultNamespace_) return std::string_view();
    const auto found = prefixes_.find(uri);
    if (found == prefixes_.end() || found->second.empty()) return std::nullopt;
    return std::string_view(found->second);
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

void XmlStreamWriter::appendText(const char* data, std::size_t length, std::size_t firstEscaped) {
    appendEscaped(output_, data, length, firstEscaped, textBytes, escapeTextByte);
    if (length > 0) hasOutput_ = true;
}

void XmlStreamWriter::appendName(std::string_view prefix, std::string_view localName) {
    if (!prefix.empty()) {
        append(prefix);
        append(':');
    }
    append(localName);
}

void XmlStreamWriter::beginTag(std::string_view prefix, std::string_view localName) {
    closePendingTag();
    breakLine();
    append('<');
    // The start-element forms write the colon whatever the prefix is, and have refused an
    // empty one; the empty-element forms leave it out.
    appendName(prefix, localName);
    tagAttributeNames_.clear();
    tagAttributeStarts_.clear();
}

void XmlStreamWriter::startTag(std::string_view prefix, std::string_view localName,
                               PendingTag tag) {
    beginTag(prefix, localName);
    pendingTag_ = tag;
    if (tag == PendingTag::StartTag) {
        openStarts_.push_back(openNames_.size());
        if (!prefix.empty()) openNames_.append(prefix).append(1, ':');
        openNames_.append(localName);
    }
    declareDefaultNamespace();
    endTagOnNewLine_ = tag == PendingTag::EmptyTag;
}

void XmlStreamWriter::textElement(std::string_view prefix, std::string_view localName,
                                  std::string_view text, std::size_t firstEscaped) {
    // What a start tag, the text and an end tag write; the element ends at once, so its
    // name need not go onto the open elements. Most elements of a document are such.
    beginTag(prefix, localName);
    declareDefaultNamespace();
    append('>');
    appendText(text.data(), text.size(), firstEscaped);
    append("</", 2);
    appendName(prefix, localName);
    append('>');
    endTagOnNewLine_ = true;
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
    // The tag has just begun, so the declaration is its first attribute, and
    // `requireDeclarableNamespace` has let the value pass.
    if (!defaultNamespace_.empty()) {
        appendAttribute({}, "xmlns", defaultNamespace_,
                        checkBytes(defaultNamespace_, attributeBytes));
    }
    defaultNamespaceDeclared_ = true;
}

void XmlStreamWriter::requireDeclarableNamespace() const {
    if (!defaultNamespaceDeclared_) checkBytes(defaultNamespace_, attributeBytes);
}

void XmlStreamWriter::requireOpenTag() const {
    if (pendingTag_ == PendingTag::None) {
        throw XmlStreamWriterException(
            "Kann Attribut nicht schreiben, weil kein aktuelles Element vorhanden ist");
    }
}

void XmlStreamWriter::checkedAttribute(std::string_view prefix, std::string_view localName,
                                       std::string_view value) {
    const std::size_t firstEscaped = checkBytes(value, attributeBytes);
    // Names are short and tags have few attributes: a look at each is the quickest.
    for (std::size_t i = 0; i < tagAttributeStarts_.size(); ++i) {
        const std::size_t start = tagAttributeStarts_[i];
        const std::size_t end = i + 1 < tagAttributeStarts_.size() ? tagAttributeStarts_[i + 1]
                                                                   : tagAttributeNames_.size();
        if (sameName(std::string_view(tagAttributeNames_).substr(start, end - start), prefix,
                     localName)) {
            std::string name(prefix);
            if (!prefix.empty()) name += ':';
            name += localName;
            throw XmlStreamWriterException("Das Attribut \"" + name +
                                           "\" steht schon in diesem Element");
        }
    }
    appendAttribute(prefix, localName, value, firstEscaped);
}

void XmlStreamWriter::appendAttribute(std::string_view prefix, std::string_view localName,
                                      std::string_view value, std::size_t firstEscaped) {
    tagAttributeStarts_.push_back(tagAttributeNames_.size());
    if (!prefix.empty()) tagAttributeNames_.append(prefix).append(1, ':');
    tagAttributeNames_.append(localName);
    append(' ');
    appendName(prefix, localName);
    append("=\"", 2);
    appendEscaped(output_, value.data(), value.size(), firstEscaped, attributeBytes,
                  escapeAttributeByte);
    append('"');
}

}  // namespace qern::util::xml
