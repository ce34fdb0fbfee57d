#pragma once

#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax2/DeclHandler.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace qern::util::xml {

/// Limits that keep a hostile document from costing more than a real one. No payload or
/// result document has a document type declaration, let alone entities, and none comes
/// near the nesting limit.
inline constexpr std::size_t kEntityExpansionLimit = 1000;
inline constexpr std::size_t kEntityValueLimit = 1024;
inline constexpr std::size_t kElementDepthLimit = 4096;

/// The expansion limit shared by every parser of the process.
xercesc::SecurityManager& parserSecurityManager();

/// Refuses, where it is declared, an internal entity whose value is longer than
/// `kEntityValueLimit` characters or holds markup or references: such values are what
/// expansion bombs are built from, and elements from replacement text would report
/// offsets into that text instead of into the document.
class EntityDeclarationGuard : public xercesc::DeclHandler {
public:
    using Text = std::basic_string<XMLCh>;
    /// A general entity that the document declares, with its replacement text.
    struct Declaration {
        Text name;
        Text value;
    };

    /// The parser's locator, for the position in the refusal; null until the parse starts.
    void setLocator(const xercesc::Locator* locator) { locator_ = locator; }
    /// The general entities that passed, in the order declared; values that refer to them
    /// are resolved with them.
    const std::vector<Declaration>& declarations() const { return declarations_; }
    /// Forgets the declarations, for the next document.
    void clear() { declarations_.clear(); }

    void elementDecl(const XMLCh* const, const XMLCh* const) override {}
    void attributeDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const,
                       const XMLCh* const, const XMLCh* const) override {}
    void internalEntityDecl(const XMLCh* name, const XMLCh* value) override;
    void externalEntityDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const) override {}

private:
    const xercesc::Locator* locator_ = nullptr;
    std::vector<Declaration> declarations_;
};

/// Throws the parse error that ends a read with `message` (ISO-8859-15) at the locator's
/// position, as the parser reports its own fatal errors.
[[noreturn]] void throwParseError(const std::string& message, const xercesc::Locator* locator);

}  // namespace qern::util::xml
