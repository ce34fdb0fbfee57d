#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qern::util::xml {

/// Misuse of an `XmlStreamWriter`; `what()` is the German message it was built with.
class XmlStreamWriterException : public std::runtime_error {
public:
    explicit XmlStreamWriterException(const std::string& message);
    ~XmlStreamWriterException() override;
};

/// Writes an XML document forward only into a text the caller owns. Texts go out as the
/// bytes they are given, without transcoding. A start tag stays open until the next event
/// so that attributes can still be added; end tags need no name. With `indent` every
/// element tag and processing instruction starts a new line (CR LF), indented by one tab
/// per open element, and an end tag gets its own line when a child element stands before
/// it.
///
/// What it writes is well formed piece by piece; the order of the document as a whole (one
/// root, the declaration first) is the caller's. So it refuses, with the output and its
/// own state left as they were:
/// - a byte that XML 1.0 allows nowhere, a C0 control other than tab, line feed and
///   carriage return, in any text it is given, raw text and the DOCTYPE text included
///   ("Zeichen 0x01 ist in XML nicht erlaubt");
/// - a name that a namespace-aware reader would not take: element and attribute names,
///   prefixes and instruction targets are letters, digits and "_-." not starting with a
///   digit, "-" or ".", with one colon between a prefix and a local name at most, so an
///   empty prefix or local name is refused too; bytes above 127 are the encoding's and pass
///   ("Ung\xFCltiger XML-Name: "NAME"", with the name as it would be written);
/// - a comment holding "--" or ending in "-" ("Ein Kommentar darf weder "--" enthalten
///   noch auf "-" enden");
/// - an attribute that the tag already has, among them a second `xmlns` where the writer
///   has declared the default namespace itself ("Das Attribut "NAME" steht schon in diesem
///   Element").
/// The other failures are documented at their operations; what was appended before them
/// stays appended. Every failure throws `XmlStreamWriterException`, and the writer stays
/// usable. Destroying the writer writes nothing.
///
/// Writers share nothing that changes, so several may write on different threads at once;
/// one writer serves one thread at a time.
class XmlStreamWriter {
public:
    /// Appends to `output`, which must outlive the writer and is never cleared. `encoding`
    /// is only the name written into the XML declaration.
    XmlStreamWriter(std::string& output, std::string_view encoding, bool indent);
    ~XmlStreamWriter();

    XmlStreamWriter(const XmlStreamWriter&) = delete;
    XmlStreamWriter& operator=(const XmlStreamWriter&) = delete;

    /// Declared by the writer itself on the first element tag, when not empty by then.
    void setDefaultNamespace(std::string_view uri);
    /// Replaces an earlier prefix of `uri`.
    void setPrefix(std::string_view prefix, std::string_view uri);
    /// Empty for the default namespace (which wins over a prefix set for the same URI),
    /// else the prefix set for `uri`. Throws "Namensraum nicht gefunden" when there is
    /// none or it is empty.
    std::string getPrefix(std::string_view uri) const;
    /// True suppresses the automatic default-namespace declaration, false re-arms it.
    void setDefaultNamespaceDeclared(bool declared);

    /// The XML declaration, version "1.0", with the writer's encoding. It does not check
    /// that it comes first.
    void writeStartDocument();
    void writeStartDocument(std::string_view version);
    void writeStartDocument(std::string_view encoding, std::string_view version);
    /// Ends every open element.
    void writeEndDocument();

    void writeStartElement(std::string_view localName);
    /// Uses the prefix of `namespaceUri` (none for the default namespace); an unknown URI
    /// throws before anything is written.
    void writeStartElement(std::string_view namespaceUri, std::string_view localName);
    /// Writes `prefix` and a colon, so an empty prefix is refused; `namespaceUri` is unused.
    void writeStartElement(std::string_view prefix, std::string_view localName,
                           std::string_view namespaceUri);
    /// An empty-element tag ("<name/>"), still open for attributes.
    void writeEmptyElement(std::string_view localName);
    /// An unknown URI throws after a pending tag has been closed.
    void writeEmptyElement(std::string_view namespaceUri, std::string_view localName);
    /// An empty `prefix` gives no colon; `namespaceUri` is unused.
    void writeEmptyElement(std::string_view prefix, std::string_view namespaceUri,
                           std::string_view localName);
    /// Throws "Fehler beim schreiben eines Elementendes: Es gibt kein offenes Element."
    /// when no element is open, after a pending tag has been closed.
    void writeEndElement();

    /// The attribute operations need an open start or empty-element tag and throw "Kann
    /// Attribut nicht schreiben, weil kein aktuelles Element vorhanden ist" otherwise,
    /// before anything is written.
    void writeAttribute(std::string_view localName, std::string_view value);
    void writeAttribute(std::string_view namespaceUri, std::string_view localName,
                        std::string_view value);
    /// Writes `prefix` and a colon, so an empty prefix is refused; `namespaceUri` is unused.
    void writeAttribute(std::string_view prefix, std::string_view namespaceUri,
                        std::string_view localName, std::string_view value);
    /// "xmlns:prefix", so an empty prefix is refused; the prefix map is not changed.
    void writeNamespace(std::string_view prefix, std::string_view namespaceUri);
    /// "xmlns"; the writer's default namespace and its declared flag are not changed. Refused
    /// on the tag where the writer has declared the default namespace itself.
    void writeDefaultNamespace(std::string_view namespaceUri);

    void writeCharacters(std::string_view text);
    /// Exactly `length` bytes from `data`.
    void writeCharacters(const char* data, std::size_t length);
    /// An empty `text` gives the empty-element form. The name and the text are checked
    /// before anything is written.
    void writeTextElement(std::string_view localName, std::string_view text);
    void writeTextElement(std::string_view namespaceUri, std::string_view localName,
                          std::string_view text);
    /// An empty `text` writes nothing at all.
    void writeTextElementIfNotEmpty(std::string_view localName, std::string_view text);
    void writeTextElementIfNotEmpty(std::string_view namespaceUri, std::string_view localName,
                                    std::string_view text);
    /// The text unescaped, since nothing can be escaped in a comment.
    void writeComment(std::string_view text);
    /// Splits the section at every "]]>" of `text`, so that every byte is written once.
    void writeCData(std::string_view text);
    /// "<!DOCTYPE " + text + ">", the text unescaped.
    void writeDtd(std::string_view text);
    void writeProcessingInstruction(std::string_view target);
    /// The blank after `target` is written also when `data` is empty.
    void writeProcessingInstruction(std::string_view target, std::string_view data);
    /// Unescaped.
    void writeRaw(std::string_view text);
    void writeRaw(const char* data, std::size_t length);

private:
    // The state lives in the source file, so that this header shows only the contract.
    struct State;

    std::unique_ptr<State> state_;
};

}  // namespace qern::util::xml
