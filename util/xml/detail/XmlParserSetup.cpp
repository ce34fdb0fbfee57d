#include "util/xml/detail/XmlParserSetup.h"

#include "util/xml/detail/ParserSecurity.h"

#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/XMLUni.hpp>

namespace qern::util::xml {

// The features are set here once; no read changes them, so a reader kept for reuse has
// them as made.
std::unique_ptr<xercesc::SAX2XMLReader> createSaxReader(XmlReaderState& state) {
    using xercesc::XMLUni;
    // Blocks live without a reader only when the making of one failed before; no source
    // is made without a reader either.
    state.source.reset();
    state.memory.releaseAll();
    std::unique_ptr<xercesc::SAX2XMLReader> reader(
        xercesc::XMLReaderFactory::createXMLReader(&state.memory, nullptr));
    reader->setFeature(XMLUni::fgXercesCalculateSrcOfs, true);
    reader->setFeature(XMLUni::fgXercesSchema, false);
    reader->setFeature(XMLUni::fgSAX2CoreValidation, false);
    reader->setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
    reader->setFeature(XMLUni::fgXercesLoadSchema, false);
    reader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
    reader->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
    reader->setProperty(XMLUni::fgXercesSecurityManager, &parserSecurityManager());
    reader->setDeclarationHandler(&state.entityGuard);
    state.readerBytes = state.memory.liveBytes();
    return reader;
}

}  // namespace qern::util::xml
