// transformXml on documents, paths and values from the bytes. Every byte outside the
// transformed elements stays: a path that matches nothing gives the document unchanged,
// a document that reads to its end gives an output that does too, for every path, and
// for a path without gaps (whose matches never nest) every match of the output holds the
// new value. A transformation writes the same whether the markup is followed in the bytes
// or the parser counts offsets.

#include "FuzzSupport.h"
#include "PlaceRoads.h"

#include "util/xml/XPath.h"
#include "util/xml/XmlReader.h"
#include "util/xml/XmlTransformations.h"

#include <boost/lexical_cast.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using namespace qern::util::xml;

// The matches of `path` in `text`, or -1 when the text can't be read to the end. A read
// that matches names converts them, so a name outside ISO-8859-15 that the transformation
// never had to look at can still end this read.
long countMatches(const std::string& text, const std::string& path) {
    XmlQuery root;
    const auto handle = root.add(XmlQuery(path, -1));
    try {
        const XmlReadResult result = readXml(text, root);
        if (result.hasError()) return -1;
        return static_cast<long>(result.count(handle));
    } catch (const std::runtime_error& e) {
        QERN_FUZZ_CHECK(qern::fuzz::isDocumentedReadError(e));
        return -1;
    }
}

bool allValuesAre(const std::string& text, const std::string& path, const std::string& value) {
    XmlQuery root;
    const auto handle = root.add(XmlQuery(path, -1));
    const XmlReadResult result = readXml(text, root);
    if (result.hasError()) return false;
    const auto fragments = result.fragments(handle);
    return std::all_of(fragments.begin(), fragments.end(), [&](const XmlFragment& f) {
        return std::string(f.start, f.length) == value;
    });
}

bool hasStep(const std::string& path, std::int32_t kind) {
    const XPath parsed(path);
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        if (parsed[i].kind == kind) return true;
    }
    return false;
}

// Letters written into it mean letters: no byte order or declaration chooses an
// encoding in which ASCII bytes stand for something else.
bool asciiCompatible(const std::string& document) {
    if (document.find('\0') != std::string::npos) return false;
    if (document.find("encoding") != std::string::npos) return false;
    const auto first = document.empty() ? 0 : static_cast<unsigned char>(document[0]);
    return first != 0x4C && first != 0xFE && first != 0xFF;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) return 0;
    qern::fuzz::FuzzInput input(data, size);
    const std::string path = input.textUntil('\n');
    // Letters only: a value is written as it is, and the document's encoding decides
    // what any other byte would mean.
    std::string value = input.textUntil('\n');
    for (char& c : value)
        c = static_cast<char>('a' + static_cast<unsigned char>(c) % 26);
    const std::string document = input.rest();
    qern::fuzz::checkTransformationRoads(document, path, value);

    std::string output;
    try {
        output = transformXml(document, path, value);
    } catch (const boost::bad_lexical_cast&) {
        return 0;
    } catch (const std::runtime_error& e) {
        QERN_FUZZ_CHECK(qern::fuzz::isDocumentedReadError(e));
        return 0;
    }
    // Attributes are never transformed.
    if (hasStep(path, XPathStep::kAttribute)) {
        QERN_FUZZ_CHECK(output == document);
        return 0;
    }
    const long before = countMatches(document, path);
    if (before == 0) QERN_FUZZ_CHECK(output == document);
    if (before > 0 && asciiCompatible(document)) QERN_FUZZ_CHECK(countMatches(output, path) >= 0);
    if (before > 0 && !hasStep(path, XPathStep::kGap) && !value.empty() &&
        asciiCompatible(document)) {
        QERN_FUZZ_CHECK(countMatches(output, path) == before);
        QERN_FUZZ_CHECK(allValuesAre(output, path, value));
    }
    return 0;
}
