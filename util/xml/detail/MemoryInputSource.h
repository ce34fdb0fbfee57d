#pragma once

#include <xercesc/sax/InputSource.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <cstddef>

namespace qern::util::xml {

/// An input source over bytes that the caller keeps alive for the whole parse. It never
/// copies them, and hands the parser small blocks first: the parser takes whatever a read
/// returns, and a read that stops at a payload's header should not pay for its body.
class MemoryInputSource : public xercesc::InputSource {
public:
    /// The source and the streams it makes allocate from `manager`, which must outlive
    /// them.
    MemoryInputSource(const char* bytes, std::size_t length, const XMLCh* systemId,
                      xercesc::MemoryManager* manager = xercesc::XMLPlatformUtils::fgMemoryManager);

    xercesc::BinInputStream* makeStream() const override;
    /// Points the source at other bytes, for the next parse; a stream made before keeps
    /// reading the bytes it was made for.
    void setBytes(const char* bytes, std::size_t length) {
        bytes_ = bytes;
        length_ = length;
    }

private:
    const char* bytes_;
    std::size_t length_;
};

}  // namespace qern::util::xml
