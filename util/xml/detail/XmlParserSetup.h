#pragma once

#include "util/xml/detail/XmlEncodingHandler.h"
#include "util/xml/detail/XmlReaderState.h"

#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>

#include <memory>

namespace qern::util::xml {

/// A SAX2 reader with the features of every read, allocating from `state`'s memory.
/// Documents come from outside: it never opens a file or a URL that one names, and keeps
/// entity expansion bounded.
std::unique_ptr<xercesc::SAX2XMLReader> createSaxReader(XmlReaderState& state);

/// Installs a read's handlers in the reader and takes them out again on every road out of
/// the read.
class HandlerInstallation {
public:
    HandlerInstallation(xercesc::SAX2XMLReader& reader, xercesc::DefaultHandler& handler,
                        XmlEncodingHandler& encoding)
        : reader_(reader), encoding_(encoding) {
        reader_.setContentHandler(&handler);
        reader_.setErrorHandler(&handler);
        reader_.installAdvDocHandler(&encoding_);
    }
    ~HandlerInstallation() {
        reader_.removeAdvDocHandler(&encoding_);
        reader_.setContentHandler(nullptr);
        reader_.setErrorHandler(nullptr);
    }
    HandlerInstallation(const HandlerInstallation&) = delete;
    HandlerInstallation& operator=(const HandlerInstallation&) = delete;

private:
    xercesc::SAX2XMLReader& reader_;
    XmlEncodingHandler& encoding_;
};

}  // namespace qern::util::xml
