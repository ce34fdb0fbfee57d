/*
 * Appends XML to a caller's string, one call per piece of markup. A start or empty-element tag
 * stays pending after it is begun, so that attributes and namespace declarations can still join
 * it; the next content call closes it. Element and attribute calls check names and bytes, look up
 * prefixes in the namespace bindings and then hand over to the tag writer, which holds the output
 * and the open elements. Binding a prefix and writing its declaration are separate steps, both
 * left to the caller.
 */
#include "util/xml/XmlStreamWriter.h"

#include "util/Text.h"
#include "util/xml/detail/XmlEscaping.h"
#include "util/xml/detail/XmlNameRules.h"
#include "util/xml/detail/XmlTagWriter.h"
#include "util/xml/detail/XmlWriterBookkeeping.h"

#include <optional>

namespace qern::util::xml {

using detail::attributeBytes;
using detail::checkBytes;
using detail::PendingTag;
using detail::requireName;
using detail::requireOptionallyPrefixedName;
using detail::requirePrefixedName;
using detail::textBytes;
using detail::verbatimBytes;

// Every operation checks all it is given and what the automatic declaration would write
// before the tag writer appends anything, so that a refusal leaves the output as it was.
struct XmlStreamWriter::State {
    State(std::string& output, std::string_view encodingName, bool indent)
        : encoding(encodingName), tags(output, indent) {}

    // The one body of the start- and empty-element forms, once the name has passed.
    void element(PendingTag tag, std::string_view prefix, std::string_view localName) {
        // The declaration counts as written only once `beginElement` has returned; if that throws,
        // it is still due for the next element.
        tags.beginElement(tag, prefix, localName, namespaces.nextDeclaration());
        namespaces.markDeclared();
    }

    // The one body of the text-element forms with a text, once the name has passed.
    void textElement(std::string_view prefix, std::string_view localName, std::string_view text) {
        const detail::DefaultDeclaration declaration = namespaces.nextDeclaration();
        // `checkBytes` runs as an argument, so bad text throws before `textElement` is entered.
        // Its result tells the tag writer where escaping has to start, which spares a second scan.
        tags.textElement(prefix, localName, declaration, text, checkBytes(text, textBytes));
        namespaces.markDeclared();
    }

    void attribute(std::string_view prefix, std::string_view localName, std::string_view value) {
        tags.attribute(prefix, localName, value, checkBytes(value, attributeBytes));
    }

    std::string encoding;
    detail::NamespaceBindings namespaces;
    detail::TagWriter tags;
};

XmlStreamWriterException::XmlStreamWriterException(const std::string& message)
    : std::runtime_error(message) {}

XmlStreamWriterException::~XmlStreamWriterException() = default;

XmlStreamWriter::XmlStreamWriter(std::string& output, std::string_view encoding, bool indent)
    : state_(std::make_unique<State>(output, encoding, indent)) {}

// Defaulted here because destroying the owned `State` needs its complete type.
XmlStreamWriter::~XmlStreamWriter() = default;

void XmlStreamWriter::setDefaultNamespace(std::string_view uri) {
    state_->namespaces.setDefault(uri);
}

void XmlStreamWriter::setPrefix(std::string_view prefix, std::string_view uri) {
    state_->namespaces.setPrefix(prefix, uri);
}

std::string XmlStreamWriter::getPrefix(std::string_view uri) const {
    return std::string(state_->namespaces.prefixOf(uri));
}

void XmlStreamWriter::setDefaultNamespaceDeclared(bool declared) {
    state_->namespaces.setDeclared(declared);
}

// The encoding name given to the constructor serves only as the default for the declaration. It is
// not passed to the tag writer, so callers supply text that is already in that encoding.
void XmlStreamWriter::writeStartDocument() {
    writeStartDocument(state_->encoding, "1.0");
}

void XmlStreamWriter::writeStartDocument(std::string_view version) {
    writeStartDocument(state_->encoding, version);
}

// The declaration is written as a processing instruction and so shares its checks and line break.
// Encoding "UTF-8" with version "1.0" gives the data version="1.0" encoding="UTF-8"; note that the
// parameters come in the opposite order.
void XmlStreamWriter::writeStartDocument(std::string_view encoding, std::string_view version) {
    std::string data = "version=\"";
    data.append(version).append("\" encoding=\"").append(encoding).append("\"");
    writeProcessingInstruction("xml", data);
}

void XmlStreamWriter::writeEndDocument() {
    state_->tags.endAllElements();
}

void XmlStreamWriter::writeStartElement(std::string_view localName) {
    requireName(localName);
    state_->element(PendingTag::StartTag, {}, localName);
}

// The two-argument form takes the URI first, the three-argument form the prefix. All are string
// views, so a mix-up compiles.
void XmlStreamWriter::writeStartElement(std::string_view namespaceUri, std::string_view localName) {
    const std::string_view prefix = state_->namespaces.prefixOf(namespaceUri);
    if (prefix.empty()) {
        writeStartElement(localName);
    } else {
        writeStartElement(prefix, localName, namespaceUri);
    }
}

// The URI is ignored: the prefix is neither looked up nor bound nor declared here. The parameter
// order also differs from `writeEmptyElement`, which takes the URI before the local name.
void XmlStreamWriter::writeStartElement(std::string_view prefix, std::string_view localName,
                                        std::string_view /*namespaceUri*/) {
    requirePrefixedName(prefix, localName);
    state_->element(PendingTag::StartTag, prefix, localName);
}

void XmlStreamWriter::writeEmptyElement(std::string_view localName) {
    requireName(localName);
    state_->element(PendingTag::EmptyTag, {}, localName);
}

void XmlStreamWriter::writeEmptyElement(std::string_view namespaceUri, std::string_view localName) {
    // `findPrefix` tells a URI without a binding (no value) from one bound to the empty prefix,
    // which is written as a plain local name.
    const std::optional<std::string_view> prefix = state_->namespaces.findPrefix(namespaceUri);
    // Unlike the other namespace forms, this one closes the pending tag before it refuses.
    if (!prefix) {
        state_->tags.closePendingTag();
        detail::throwNamespaceNotFound();
    }
    writeEmptyElement(*prefix, namespaceUri, localName);
}

void XmlStreamWriter::writeEmptyElement(std::string_view prefix, std::string_view /*namespaceUri*/,
                                        std::string_view localName) {
    requireOptionallyPrefixedName(prefix, localName);
    state_->element(PendingTag::EmptyTag, prefix, localName);
}

void XmlStreamWriter::writeEndElement() {
    state_->tags.endElement();
}

void XmlStreamWriter::writeAttribute(std::string_view localName, std::string_view value) {
    // Checked before the name and the value, so an attribute that comes after content is refused
    // for its place, whatever else is wrong with it. The tag stays pending afterwards and takes
    // further attributes.
    state_->tags.requireOpenTag();
    requireName(localName);
    state_->attribute({}, localName, value);
}

void XmlStreamWriter::writeAttribute(std::string_view namespaceUri, std::string_view localName,
                                     std::string_view value) {
    state_->tags.requireOpenTag();
    const std::string_view prefix = state_->namespaces.prefixOf(namespaceUri);
    requireOptionallyPrefixedName(prefix, localName);
    state_->attribute(prefix, localName, value);
}

void XmlStreamWriter::writeAttribute(std::string_view prefix, std::string_view /*namespaceUri*/,
                                     std::string_view localName, std::string_view value) {
    state_->tags.requireOpenTag();
    requirePrefixedName(prefix, localName);
    state_->attribute(prefix, localName, value);
}

// Written as an attribute named xmlns:prefix; prefix "a" with "urn:x" gives xmlns:a="urn:x". This
// does not bind the prefix: the forms that look up a URI find it only after `setPrefix`.
void XmlStreamWriter::writeNamespace(std::string_view prefix, std::string_view namespaceUri) {
    writeAttribute("xmlns", namespaceUri, prefix, namespaceUri);
}

// Changes neither the default namespace set by `setDefaultNamespace` nor the flag behind
// `setDefaultNamespaceDeclared`, so the automatic declaration does not take notice of this one.
void XmlStreamWriter::writeDefaultNamespace(std::string_view namespaceUri) {
    writeAttribute("xmlns", namespaceUri);
}

void XmlStreamWriter::writeCharacters(std::string_view text) {
    writeCharacters(text.data(), text.size());
}

void XmlStreamWriter::writeCharacters(const char* data, std::size_t length) {
    // Checked before the pending tag is closed, so that refused text leaves the tag open for
    // attributes. Empty text still closes it.
    const std::size_t firstEscaped = checkBytes(data, length, textBytes);
    state_->tags.closePendingTag();
    state_->tags.appendText(data, length, firstEscaped);
}

void XmlStreamWriter::writeTextElement(std::string_view localName, std::string_view text) {
    // Empty text gives an empty-element tag instead of a start and end pair.
    if (text.empty()) {
        writeEmptyElement(localName);
        return;
    }
    requireName(localName);
    state_->textElement({}, localName, text);
}

void XmlStreamWriter::writeTextElement(std::string_view namespaceUri, std::string_view localName,
                                       std::string_view text) {
    if (text.empty()) {
        // This path looks the URI up with `findPrefix`, the one below with `prefixOf`, so an
        // unbound URI is handled differently depending on whether there is text.
        writeEmptyElement(namespaceUri, localName);
        return;
    }
    const std::string_view prefix = state_->namespaces.prefixOf(namespaceUri);
    requireOptionallyPrefixedName(prefix, localName);
    state_->textElement(prefix, localName, text);
}

void XmlStreamWriter::writeTextElementIfNotEmpty(std::string_view localName,
                                                 std::string_view text) {
    // Empty text writes nothing at all here: the name is not checked and a pending tag stays open.
    if (!text.empty()) writeTextElement(localName, text);
}

void XmlStreamWriter::writeTextElementIfNotEmpty(std::string_view namespaceUri,
                                                 std::string_view localName,
                                                 std::string_view text) {
    if (!text.empty()) writeTextElement(namespaceUri, localName, text);
}

void XmlStreamWriter::writeComment(std::string_view text) {
    checkBytes(text, verbatimBytes);
    // Comment text can't be escaped, so text that doesn't fit is refused, before the pending tag
    // is closed.
    detail::requireComment(text);
    detail::TagWriter& tags = state_->tags;
    tags.closePendingTag();
    tags.append("<!--", 4);
    tags.append(text);
    tags.append("-->", 3);
}

// Splits the text wherever it holds the section terminator, which can't be escaped inside a
// section. For "a]]>b" the match is at 1: the first section gets the three bytes "a]]", `start`
// becomes 3, and the second section gets ">b". A parser joins them to the original text. Empty
// text gives one empty section.
void XmlStreamWriter::writeCData(std::string_view text) {
    static constexpr std::string_view terminator = "]]>";
    checkBytes(text, verbatimBytes);
    detail::TagWriter& tags = state_->tags;
    tags.closePendingTag();
    tags.append("<![CDATA[", 9);
    std::size_t start = 0;
    for (std::size_t found = text.find(terminator); found != std::string_view::npos;
         found = text.find(terminator, start)) {
        // The "]]" closes this section; its ">" opens the next one.
        tags.append(text.data() + start, found + 2 - start);
        tags.append("]]><![CDATA[", 12);
        start = found + 2;
    }
    tags.append(text.data() + start, text.size() - start);
    tags.append("]]>", 3);
}

// The text is everything after the DOCTYPE keyword, root name included. Only its bytes are
// checked, not its structure.
void XmlStreamWriter::writeDtd(std::string_view text) {
    checkBytes(text, verbatimBytes);
    detail::TagWriter& tags = state_->tags;
    tags.closePendingTag();
    tags.append("<!DOCTYPE ", 10);
    tags.append(text);
    tags.append('>');
}

void XmlStreamWriter::writeProcessingInstruction(std::string_view target) {
    detail::requireTarget(target);
    detail::TagWriter& tags = state_->tags;
    tags.closePendingTag();
    tags.breakLine();
    tags.append("<?", 2);
    tags.append(target);
    tags.append("?>", 2);
}

void XmlStreamWriter::writeProcessingInstruction(std::string_view target, std::string_view data) {
    detail::requireTarget(target);
    // Both checks come before the first append, so a refusal leaves the output and the pending tag
    // alone.
    checkBytes(data, verbatimBytes);
    detail::TagWriter& tags = state_->tags;
    tags.closePendingTag();
    tags.breakLine();
    tags.append("<?", 2);
    tags.append(target);
    tags.append(' ');
    // Searching first avoids copying the data in the usual case that nothing has to be replaced.
    if (data.find("?>") == std::string_view::npos) {
        tags.append(data);
    } else {
        // The sequence would end the instruction early. References aren't expanded in processing
        // instructions, so a parser hands on the replacement as written, not the original two
        // characters.
        tags.append(replaceAll(std::string(data), "?>", "?&gt;"));
    }
    tags.append("?>", 2);
}

void XmlStreamWriter::writeRaw(std::string_view text) {
    writeRaw(text.data(), text.size());
}

// Nothing is escaped, and elements inside the text are not registered as open, so
// `writeEndElement` and `writeEndDocument` won't close them; the text has to balance its own tags.
void XmlStreamWriter::writeRaw(const char* data, std::size_t length) {
    checkBytes(data, length, verbatimBytes);
    state_->tags.closePendingTag();
    state_->tags.append(data, length);
}

}  // namespace qern::util::xml
