#pragma once

#include "util/xml/detail/AbstractXmlDocumentHandler.h"

#include <string>

namespace qern::util::xml {

/// Checks, for one read, that the document's XML declaration names the encoding its
/// caller expects. Installed as the parser's advanced document handler.
class XmlEncodingHandler : public AbstractXmlDocumentHandler {
public:
    /// `expected` may be empty: then nothing is checked.
    explicit XmlEncodingHandler(std::string expected);
    ~XmlEncodingHandler() override;

    /// Throws `WrongEncodingException` when the declared encoding differs from the expected
    /// one (compared in lower case, trimmed of blanks, tabs and line breaks).
    void XMLDecl(const XMLCh* version, const XMLCh* encoding, const XMLCh* standalone,
                 const XMLCh* autoEncoding) override;

    /// The declared encoding as written when an expected encoding was given and the
    /// declaration names one; "ISO-8859-15" otherwise.
    std::string declaredEncoding() const { return declared_; }
    bool encodingDeclared() const { return encodingDeclared_; }
    /// The encoding the parser decodes the document with, as it reported it with the
    /// declaration; empty when the document has no XML declaration.
    const std::string& actualEncoding() const { return actual_; }
    /// Whether the parser has read an XML declaration, and whether it named version 1.0.
    /// A parser that has read another version, or a declaration it could not finish,
    /// keeps that version's rules (line ends) for the next document.
    bool declarationSeen() const { return declarationSeen_; }
    bool version10() const { return version10_; }

private:
    std::string expected_;
    std::string declared_;
    std::string actual_;
    bool encodingDeclared_ = false;
    bool declarationSeen_ = false;
    bool version10_ = false;
};

}  // namespace qern::util::xml
