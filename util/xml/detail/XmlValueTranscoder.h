#pragma once

#include <xercesc/util/TransService.hpp>

#include <array>
#include <cstdint>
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

    /// `units` as bytes of the source encoding, appended to `out`; false when a character
    /// has no bytes there.
    bool encodeInSource(const XMLCh* units, std::size_t count, std::string& out) const;

    /// Whether the bytes, as a fragment of the document, are their own value: no markup,
    /// no reference, no carriage return (which the parser would turn into a line feed),
    /// no "]]>" (which it would refuse), and every byte the same character in the source
    /// and the output encoding.
    bool standsForItself(const char* start, std::uint32_t length) const;
    /// The end of the run of bytes from `at` on that stand for themselves wherever they
    /// are (">" is not one of them): `length`, or the first byte that isn't.
    std::uint32_t plainRunEnd(const unsigned char* bytes, std::uint32_t at,
                              std::uint32_t length) const {
        while (at < length && bytes_[bytes[at]] == ByteKind::Plain)
            ++at;
        return at;
    }
    /// Whether a byte from 0x80 up is the same character in the source and the output
    /// encoding, so that it is copied as it is.
    bool keepsHighByte(unsigned char byte) const { return bytes_[byte] == ByteKind::Plain; }

    /// The encodings whose bytes below 0x80 are ASCII, known by their usual names; any
    /// other name is `Other`, one whose bytes may mean anything.
    enum class Charset : std::uint8_t { Other, Ascii, Latin1, Latin9, Utf8 };
    Charset sourceCharset() const { return sourceCharset_; }
    Charset outputCharset() const { return outputCharset_; }

private:
    XmlValueTranscoder() = default;

    /// What a byte is in a fragment: a character that stands for itself, the ">" that
    /// stands for itself unless it closes "]]>", or anything that needs the parse.
    enum class ByteKind : std::uint8_t { Other, Plain, Close };
    std::array<ByteKind, 256> bytes_{};

    std::string sourceEncoding_;
    std::vector<XMLCh> sourceEncodingName_;
    std::string outputEncoding_;
    xercesc::XMLTranscoder* output_ = nullptr;
    /// Null when the source and output encodings are the same.
    xercesc::XMLTranscoder* source_ = nullptr;
    std::string open_;
    std::string close_;
    Charset sourceCharset_ = Charset::Other;
    Charset outputCharset_ = Charset::Other;
};

}  // namespace qern::util::xml
