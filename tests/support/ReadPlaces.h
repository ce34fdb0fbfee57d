#pragma once

// Reads that record every place of a document the reader can find, told as one text, so
// that two ways of finding the places can be compared on any bytes.

#include "util/xml/XmlReadResult.h"
#include "util/xml/XmlReader.h"
#include "util/xml/XmlTransformations.h"

#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qern::testing {

/// The names written after a "<" or before a "=" in `text`, as far as a look at its ASCII
/// bytes finds them: enough to build queries that visit every element and attribute.
inline std::set<std::string> writtenNames(std::string_view text, std::size_t most = 12) {
    const auto isNameByte = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '.';
    };
    std::set<std::string> names;
    for (std::size_t at = 0; at < text.size() && names.size() < most; ++at) {
        std::size_t start = at;
        if (text[at] == '<') {
            start = at + 1;
        } else if (text[at] == '=') {
            while (start > 0 && (text[start - 1] == ' ' || text[start - 1] == '\t'))
                --start;
            std::size_t begin = start;
            while (begin > 0 && isNameByte(text[begin - 1]))
                --begin;
            if (begin < start) names.insert(std::string(text.substr(begin, start - begin)));
            continue;
        } else {
            continue;
        }
        std::size_t end = start;
        while (end < text.size() && isNameByte(text[end]))
            ++end;
        if (end > start) names.insert(std::string(text.substr(start, end - start)));
    }
    return names;
}

/// Every match of "//NAME" and "//@NAME" for the names written in `text`, with what the
/// read reports, each match as its offset into `text` and its length; `stopPath` and
/// `holder` as `readXml` takes them.
inline std::string describeEveryPlace(std::string_view text, const std::string& expected,
                                      const std::string& stopPath = std::string(),
                                      util::xml::XmlReaderStateHolder* holder = nullptr) {
    using namespace util::xml;
    XmlQuery root;
    std::vector<std::int32_t> handles;
    for (const std::string& name : writtenNames(text)) {
        handles.push_back(root.add(XmlQuery("//" + name, -1)));
        handles.push_back(root.add(XmlQuery("//@" + name, -1)));
    }
    std::string told;
    try {
        const XmlReadResult result = readXml(text, root, stopPath, holder, expected);
        told = "kind " + std::to_string(static_cast<int>(result.errorKind())) + ": " +
               result.errorText() + "\n";
        for (const std::int32_t handle : handles) {
            for (const XmlFragment& match : result.fragments(handle)) {
                told += std::to_string(handle) + "@" + std::to_string(match.start - text.data()) +
                        "+" + std::to_string(match.length) + " ";
            }
        }
    } catch (const std::runtime_error& e) {
        told = std::string("threw: ") + e.what();
    }
    return told;
}

/// What a transformation of every element of the first written name makes of `text`.
inline std::string describeTransformation(std::string_view text) {
    const std::set<std::string> names = writtenNames(text, 1);
    if (names.empty()) return "no names";
    try {
        return util::xml::transformXml(text.data(), static_cast<std::uint32_t>(text.size()),
                                       "//" + *names.begin(), "<new/>");
    } catch (const std::runtime_error& e) {
        return std::string("threw: ") + e.what();
    }
}

}  // namespace qern::testing
