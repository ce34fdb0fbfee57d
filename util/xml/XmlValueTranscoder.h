#pragma once

#include <xercesc/util/TransService.hpp>

#include <memory>
#include <string>
#include <vector>

namespace qern::util::xml {

/// How the values of one read are resolved: the encoding in which the parser decoded the
/// document, so that a fragment of it is parsed the same way, and the transcoder that
/// turns a resolved value into the text handed out. Shared by a result and its
/// sub-results.
class XmlValueTranscoder {
public:
    /// Null when no transcoder can be made for one of the two encodings; `failedName`
    /// then names it.
    static std::shared_ptr<const XmlValueTranscoder> make(const std::string& sourceEncoding,
                                                          const std::string& outputEncoding,
                                                          std::string& failedName);
    ~XmlValueTranscoder();
    XmlValueTranscoder(const XmlValueTranscoder&) = delete;
    XmlValueTranscoder& operator=(const XmlValueTranscoder&) = delete;

    const std::string& sourceEncoding() const { return sourceEncoding_; }
    /// The same name as a parser string.
    const XMLCh* sourceEncodingName() const { return sourceEncodingName_.data(); }
    const std::string& outputEncoding() const { return outputEncoding_; }
    xercesc::XMLTranscoder* output() const { return output_; }
    /// "<r>" and "</r>" as bytes of the source encoding.
    const std::string& open() const { return open_; }
    const std::string& close() const { return close_; }

private:
    XmlValueTranscoder() = default;

    std::string sourceEncoding_;
    std::vector<XMLCh> sourceEncodingName_;
    std::string outputEncoding_;
    xercesc::XMLTranscoder* output_ = nullptr;
    std::string open_;
    std::string close_;
};

}  // namespace qern::util::xml
