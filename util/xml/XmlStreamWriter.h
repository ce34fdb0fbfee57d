#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <stdexcept>
#include <string>

namespace qern::util::xml {

/// Misuse of an `XmlStreamWriter`; `what()` is the German message it was built with.
class XmlStreamWriterException : public std::runtime_error {
public:
    explicit XmlStreamWriterException(const std::string& message);
    ~XmlStreamWriterException() override;
};

/// Writes an XML document forward only into a text the caller owns. Texts go out as the
/// bytes they are given: no transcoding, no name checks. A start tag stays open until the
/// next event so that attributes can still be added; end tags need no name. With `indent`
/// every element tag and processing instruction starts a new line (CR LF), indented by one
/// tab per open element, and an end tag gets its own line when a child element stands
/// before it.
///
/// Failures throw `XmlStreamWriterException`; what was appended before stays appended and
/// the writer stays usable. Destroying the writer writes nothing.
class XmlStreamWriter {
public:
    /// Appends to `output`, which must outlive the writer and is never cleared. `encoding`
    /// is only the name written into the XML declaration.
    XmlStreamWriter(std::string& output, const std::string& encoding, bool indent);

    XmlStreamWriter(const XmlStreamWriter&) = delete;
    XmlStreamWriter& operator=(const XmlStreamWriter&) = delete;

    /// Declared by the writer itself on the first element tag, when not empty by then.
    void setDefaultNamespace(const std::string& uri);
    /// Replaces an earlier prefix of `uri`.
    void setPrefix(const std::string& prefix, const std::string& uri);
    /// Empty for the default namespace (which wins over a prefix set for the same URI),
    /// else the prefix set for `uri`. Throws "Namensraum nicht gefunden" when there is
    /// none or it is empty.
    std::string getPrefix(const std::string& uri) const;
    /// True suppresses the automatic default-namespace declaration, false re-arms it.
    void setDefaultNamespaceDeclared(bool declared);

    /// The XML declaration, version "1.0", with the writer's encoding. It does not check
    /// that it comes first.
    void writeStartDocument();
    void writeStartDocument(const std::string& version);
    void writeStartDocument(const std::string& encoding, const std::string& version);
    /// Ends every open element.
    void writeEndDocument();

    void writeStartElement(const std::string& localName);
    /// Uses the prefix of `namespaceUri` (none for the default namespace); an unknown URI
    /// throws before anything is written.
    void writeStartElement(const std::string& namespaceUri, const std::string& localName);
    /// Writes `prefix` and a colon unchanged, also an empty prefix; `namespaceUri` is unused.
    void writeStartElement(const std::string& prefix, const std::string& localName,
                           const std::string& namespaceUri);
    /// An empty-element tag ("<name/>"), still open for attributes.
    void writeEmptyElement(const std::string& localName);
    /// An unknown URI throws after a pending tag has been closed.
    void writeEmptyElement(const std::string& namespaceUri, const std::string& localName);
    /// An empty `prefix` gives no colon; `namespaceUri` is unused.
    void writeEmptyElement(const std::string& prefix, const std::string& namespaceUri,
                           const std::string& localName);
    /// Throws "Fehler beim schreiben eines Elementendes: Es gibt kein offenes Element."
    /// when no element is open, after a pending tag has been closed.
    void writeEndElement();

    /// The attribute operations need an open start or empty-element tag and throw "Kann
    /// Attribut nicht schreiben, weil kein aktuelles Element vorhanden ist" otherwise,
    /// before anything is written.
    void writeAttribute(const std::string& localName, const std::string& value);
    void writeAttribute(const std::string& namespaceUri, const std::string& localName,
                        const std::string& value);
    /// Writes `prefix` and a colon unchanged, also an empty prefix; `namespaceUri` is unused.
    void writeAttribute(const std::string& prefix, const std::string& namespaceUri,
                        const std::string& localName, const std::string& value);
    /// "xmlns:prefix"; the prefix map is not changed.
    void writeNamespace(const std::string& prefix, const std::string& namespaceUri);
    /// "xmlns"; the writer's default namespace and its declared flag are not changed.
    void writeDefaultNamespace(const std::string& namespaceUri);

    void writeCharacters(const std::string& text);
    /// Exactly `length` bytes from `data`.
    void writeCharacters(const char* data, std::size_t length);
    /// An empty `text` gives the empty-element form.
    void writeTextElement(const std::string& localName, const std::string& text);
    void writeTextElement(const std::string& namespaceUri, const std::string& localName,
                          const std::string& text);
    /// An empty `text` writes nothing at all.
    void writeTextElementIfNotEmpty(const std::string& localName, const std::string& text);
    void writeTextElementIfNotEmpty(const std::string& namespaceUri, const std::string& localName,
                                    const std::string& text);
    void writeComment(const std::string& text);
    /// Splits the section at every "]]>" of `text`, so that every byte is written once.
    void writeCData(const std::string& text);
    /// "<!DOCTYPE " + text + ">", the text unescaped.
    void writeDtd(const std::string& text);
    void writeProcessingInstruction(const std::string& target);
    /// The blank after `target` is written also when `data` is empty.
    void writeProcessingInstruction(const std::string& target, const std::string& data);
    /// Unescaped.
    void writeRaw(const std::string& text);
    void writeRaw(const char* data, std::size_t length);

private:
    enum class PendingTag { None, EmptyTag, StartTag };

    void append(const char* data, std::size_t length);
    void append(const std::string& text);
    void closePendingTag();
    void breakLine();
    void declareDefaultNamespace();
    void requireOpenTag() const;
    void writeAttributeValue(const std::string& value);

    std::string encoding_;
    std::string& output_;
    std::deque<std::string> openElements_;
    std::map<std::string, std::string> prefixes_;
    std::string defaultNamespace_;
    bool defaultNamespaceDeclared_ = false;
    PendingTag pendingTag_ = PendingTag::None;
    bool indent_;
    bool hasOutput_ = false;
    bool endTagOnNewLine_ = false;
};

}  // namespace qern::util::xml
