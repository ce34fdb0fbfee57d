#pragma once

#include "util/xml/XmlMatch.h"
#include "util/xml/XmlReadResult.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace qern::util::xml {

class XmlValueTranscoder;

/// What only the reader does with a result: make one over what a read recorded, make an
/// error result, and mark a result as failed. Callers of the layer get results from reads
/// and can't make or change one.
class XmlReadResultFactory {
public:
    /// A result over the matches of a read; `transcoder` may be null, and the result then
    /// resolves no value.
    static XmlReadResult make(XmlMatches matches,
                              std::shared_ptr<const XmlValueTranscoder> transcoder,
                              std::shared_ptr<const std::map<std::string, std::string>> prefixes,
                              bool encodingDeclared) {
        return XmlReadResult(std::move(matches), std::move(transcoder), std::move(prefixes),
                             encodingDeclared);
    }
    /// An error result without matches.
    static XmlReadResult error(XmlReadResult::ErrorKind kind, const std::string& text,
                               bool encodingDeclared) {
        return XmlReadResult::error(kind, text, encodingDeclared);
    }
    /// Marks `result` as failed, keeping what it holds.
    static void setError(XmlReadResult& result, XmlReadResult::ErrorKind kind,
                         const std::string& text) {
        result.setError(kind, text);
    }
};

}  // namespace qern::util::xml
