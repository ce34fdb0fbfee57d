#include "util/xml/detail/ParserSecurity.h"

#include "util/Lexical.h"
#include "util/xml/detail/Transcoding.h"
#include "util/xml/detail/XmlProcessState.h"

#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

namespace qern::util::xml {

namespace {

// A locator for errors raised before the parser has handed out its own.
class NoLocator : public xercesc::Locator {
public:
    const XMLCh* getPublicId() const override { return nullptr; }
    const XMLCh* getSystemId() const override { return nullptr; }
    XMLFileLoc getLineNumber() const override { return 0; }
    XMLFileLoc getColumnNumber() const override { return 0; }
};

}  // namespace

xercesc::SecurityManager& parserSecurityManager() {
    return XmlProcessState::get().securityManager();
}

void EntityDeclarationGuard::internalEntityDecl(const XMLCh* const name, const XMLCh* const value) {
    std::size_t length = 0;
    bool markup = false;
    // Counts XMLCh units, so a character outside the basic plane counts twice; a null value counts
    // as empty.
    for (const XMLCh* unit = value; unit != nullptr && *unit != 0; ++unit, ++length) {
        if (*unit == '<' || *unit == '&') markup = true;
    }
    // A value of exactly 1024 units passes and 1025 is refused, while a single '<' or '&' refuses
    // any length.
    if (!markup && length <= kEntityValueLimit) {
        // Parameter entities come with their "%"; they never appear in a value.
        if (name != nullptr && name[0] != '%') {
            declarations_.push_back({Text(name), value != nullptr ? Text(value) : Text()});
        }
        return;
    }
    throwParseError("Die Entit\xE4t '" + toNarrowString(name, false) +
                        "' wird abgelehnt: ihr Wert ist l\xE4nger als " +
                        toString(kEntityValueLimit) + " Zeichen oder enth\xE4lt Markup",
                    locator_);
}

void throwParseError(const std::string& message, const xercesc::Locator* locator) {
    static const NoLocator noLocator;
    const WideString text = toWideString(message);
    throw xercesc::SAXParseException(text.data(), locator ? *locator : noLocator,
                                     xercesc::XMLPlatformUtils::fgMemoryManager);
}

}  // namespace qern::util::xml
