/*
 * Builds the Xerces parsers and inputs that the benchmarks run, and converts between bytes and
 * parser characters. Parsers take their memory from the manager handed in, by default the one kept
 * for the calling thread. An input either covers a whole buffer or, with SmallBlockInput, gives
 * the parser a StringStream to pull blocks from. Both read the caller's string in place, so it
 * must stay unchanged until the parse is over.
 */
#include "bench/XercesPeers.h"

#include "util/xml/detail/TrackingMemoryManager.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <algorithm>
#include <cstring>
#include <utility>

namespace qern::bench {

namespace {

using xercesc::XMLUni;

class StringStream : public xercesc::BinInputStream {
public:
    StringStream(const std::string& bytes, std::size_t block) : bytes_(bytes), block_(block) {}

    XMLFilePos curPos() const override { return position_; }
    XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override {
        // The smallest of block size, room and rest decides, so `position_` never passes the end
        // and the subtraction cannot wrap. With 10,000 bytes, blocks of 4096 and enough room, the
        // calls return 4096, 4096, 1808 and then 0, which ends the input.
        const std::size_t count = std::min({block_, maxToRead, bytes_.size() - position_});
        std::memcpy(toFill, bytes_.data() + position_, count);
        position_ += count;
        return count;
    }
    const XMLCh* getContentType() const override { return nullptr; }

private:
    const std::string& bytes_;
    std::size_t block_;
    std::size_t position_ = 0;
};

}  // namespace

xercesc::MemoryManager* readerMemory() {
    // The manager dies with its thread, so a parser built on it must be destroyed before that.
    static thread_local util::xml::TrackingMemoryManager memory;
    return &memory;
}

std::unique_ptr<xercesc::SAX2XMLReader> makeSaxReader(xercesc::MemoryManager* memory) {
    std::unique_ptr<xercesc::SAX2XMLReader> reader(
        xercesc::XMLReaderFactory::createXMLReader(memory, nullptr));
    reader->setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
    reader->setFeature(XMLUni::fgSAX2CoreValidation, false);
    reader->setFeature(XMLUni::fgXercesSchema, false);
    reader->setFeature(XMLUni::fgXercesLoadSchema, false);
    // This needs validation off as well: a validating Xerces loads the external DTD regardless.
    reader->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
    reader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
    return reader;
}

std::unique_ptr<xercesc::XercesDOMParser> makeDomParser(xercesc::MemoryManager* memory) {
    auto parser = std::make_unique<xercesc::XercesDOMParser>(nullptr, memory);
    parser->setDoNamespaces(true);
    parser->setValidationScheme(xercesc::XercesDOMParser::Val_Never);
    parser->setDoSchema(false);
    parser->setLoadSchema(false);
    parser->setLoadExternalDTD(false);
    parser->setDisableDefaultEntityResolution(true);
    parser->setCreateEntityReferenceNodes(false);
    return parser;
}

std::unique_ptr<xercesc::InputSource> memoryInput(const std::string& bytes) {
    auto input = std::make_unique<xercesc::MemBufInputSource>(
        reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(), "bench");
    input->setCopyBufToStream(false);
    return input;
}

xercesc::BinInputStream* SmallBlockInput::makeStream() const {
    // The parser deletes the stream, and allocating it through the input's manager lets that
    // delete return the block there.
    return new (getMemoryManager()) StringStream(bytes_, 4096);
}

void appendIso885915(const XMLCh* units, std::size_t length, std::string& out) {
    // The eight places where ISO-8859-15 differs from Latin-1: the character it holds there.
    static const std::pair<unsigned char, XMLCh> replaced[] = {
        {0xA4, 0x20AC}, {0xA6, 0x0160}, {0xA8, 0x0161}, {0xB4, 0x017D},
        {0xB8, 0x017E}, {0xBC, 0x0152}, {0xBD, 0x0153}, {0xBE, 0x0178}};
    for (std::size_t i = 0; i < length; ++i) {
        const XMLCh unit = units[i];
        if (unit < 0xA4) {
            out.push_back(static_cast<char>(unit));
            continue;
        }
        // The table corrects this first guess. The euro sign 0x20AC starts as "?" and becomes
        // 0xA4, the unit 0xA4 starts as itself and becomes "?", and 0xE4 stays. A surrogate pair
        // gives two "?", one per unit.
        char byte = unit < 0x100 ? static_cast<char>(unit) : '?';
        for (const auto& [place, character] : replaced) {
            if (unit == place) byte = '?';
            if (unit == character) byte = static_cast<char>(place);
        }
        out.push_back(byte);
    }
}

// Widening byte by byte is right only for ASCII, where byte and code unit have the same value.
std::basic_string<XMLCh> parserName(const char* ascii) {
    std::basic_string<XMLCh> name;
    for (; *ascii != 0; ++ascii)
        name.push_back(static_cast<XMLCh>(*ascii));
    return name;
}

}  // namespace qern::bench
