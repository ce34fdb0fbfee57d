/*
 * Rewrites an XML document in a single read, driven by a table of paths and content functions. For
 * one fixed value, transformXml fills a table local to the call, hands it to readXml and turns an
 * error of the read into an exception, so that the caller gets no partial output.
 */
#include "util/xml/XmlTransformations.h"

#include "util/xml/XmlErrors.h"
#include "util/xml/XmlReader.h"

#include <stdexcept>

namespace qern::util::xml {

std::int32_t XmlTransformations::add(const std::string& path, const std::string& value) {
    owned_.push_back(std::make_unique<StaticTransformationFunction>(value));
    // The function lives on the heap, so the pointer kept in entries_ holds even when owned_
    // reallocates.
    return add(path, *owned_.back());
}

std::int32_t XmlTransformations::add(const std::string& path, ITransformationFunction& function) {
    entries_.push_back({path, &function});
    return static_cast<std::int32_t>(entries_.size() - 1);
}

std::string transformXml(const char* text, std::uint32_t length, const std::string& path,
                         const std::string& value) {
    XmlTransformations transformations;
    transformations.add(path, value);
    std::string output;
    const XmlReadResult result = readXml(text, length, XmlQuery(), transformations, output);
    if (result.hasError()) {
        throw XmlTransformError("Fehler beim Transformieren der XML-Daten (XPath: " + path +
                                "): " + result.errorText());
    }
    return output;
}

std::string transformXml(const std::string& text, const std::string& path,
                         const std::string& value) {
    return transformXml(text.data(), readableLength(text.size()), path, value);
}

}  // namespace qern::util::xml
