#pragma once

#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>

#include <cstddef>
#include <memory>
#include <string>

namespace qern::bench {

/// The memory manager that ours gives its readers, one per thread as ours keeps them: the
/// peers' parsers take their blocks from it too, so that what a ratio shows is not the
/// manager.
xercesc::MemoryManager* readerMemory();

/// The peers as a user of Xerces would set them up for documents from outside: namespaces
/// on, no validation, no schema, no external DTD or entity ever opened. Xerces must be
/// initialised first.
std::unique_ptr<xercesc::SAX2XMLReader> makeSaxReader(
    xercesc::MemoryManager* memory = readerMemory());
std::unique_ptr<xercesc::XercesDOMParser> makeDomParser(
    xercesc::MemoryManager* memory = readerMemory());

/// `bytes`, which the caller keeps alive, as a parser input without the copy that
/// `MemBufInputSource` makes unless it is told not to.
std::unique_ptr<xercesc::InputSource> memoryInput(const std::string& bytes);

/// Bytes the caller keeps alive, handed to the parser at most 4 KiB per read: from memory
/// Xerces otherwise takes its first 48 KiB whatever the document's header needs.
class SmallBlockInput : public xercesc::InputSource {
public:
    explicit SmallBlockInput(const std::string& bytes) : bytes_(bytes) {}
    xercesc::BinInputStream* makeStream() const override;

private:
    const std::string& bytes_;
};

/// Appends parser characters to `out` as ISO-8859-15, "?" for what it cannot hold.
void appendIso885915(const XMLCh* units, std::size_t length, std::string& out);

/// An ASCII name as parser characters.
std::basic_string<XMLCh> parserName(const char* ascii);

}  // namespace qern::bench
