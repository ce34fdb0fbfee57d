#pragma once

#include <stdexcept>
#include <string>

namespace qern::util::xml {

/// The failures that the XML layer raises as exceptions, one type each, with the texts the
/// host and the tools show. Running out of memory throws `BadAllocation`
/// (`Transcoding.h`), a path with a bad position `boost::bad_lexical_cast`, and the stream
/// writer its own `XmlStreamWriterException`.

/// A recorded value can't be resolved: its fragment does not parse, or a character of it
/// has no place in the output encoding. "Fehler beim Aufl\xF6sen der XML-Daten von "PATH"
/// ...", raised by `XmlReadResult::value` and `values`; the result stays usable.
class XmlValueError : public std::runtime_error {
public:
    explicit XmlValueError(const std::string& message) : std::runtime_error(message) {}
};

/// A name or text of the document has a character that ISO-8859-15 can't carry: "Fehler
/// beim Transkodieren von Unicode zu ISO-8859-15. Nachricht: ...".
class XmlTranscodingError : public std::runtime_error {
public:
    explicit XmlTranscodingError(const std::string& message) : std::runtime_error(message) {}
};

/// `readXmlValue` or `readXmlFragment` failed before the first match: "Fehler beim Lesen der
/// XML-Daten (XPath: PATH): " and the read's error text.
class XmlValueReadError : public std::runtime_error {
public:
    explicit XmlValueReadError(const std::string& message) : std::runtime_error(message) {}
};

/// `transformXml` failed: "Fehler beim Transformieren der XML-Daten (XPath: PATH): " and the
/// read's error text.
class XmlTransformError : public std::runtime_error {
public:
    explicit XmlTransformError(const std::string& message) : std::runtime_error(message) {}
};

/// The parser library or a thread's ISO-8859-15 transcoder can't be set up: "StrX Internal
/// Error: Could not create ISO-8859-15-std::string transcoder.". A platform that failed to
/// be set up is not tried again: every later call of the layer fails the same way.
class XmlSetupError : public std::runtime_error {
public:
    explicit XmlSetupError(const std::string& message) : std::runtime_error(message) {}
};

/// A value asked of a result whose read could make no value transcoder (an error result that
/// keeps its matches, of kind 1 "Konnte Transcoder f\xFCr ..."): the text is the read's error
/// text. Callers that test `hasError()` before they ask for values never meet it.
class XmlNoValueTranscoderError : public std::runtime_error {
public:
    explicit XmlNoValueTranscoderError(const std::string& message) : std::runtime_error(message) {}
};

/// A document declares another encoding than its reader expects, or one whose markup the
/// reader can't locate. A read turns it into an error result of kind 1; it never leaves
/// `readXml`.
class WrongEncodingException : public std::runtime_error {
public:
    explicit WrongEncodingException(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace qern::util::xml
