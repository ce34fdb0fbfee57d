#include "util/xml/detail/MemoryInputSource.h"

#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <algorithm>
#include <cstring>

namespace qern::util::xml {

namespace {

// Blocks start at 512 bytes and double up to the parser's own request size, so an early
// stop costs about what the header costs and a full read still runs in large blocks. The
// parser decodes every block it is handed at once: a first block of 4 KiB already made a
// stop in a payload's header cost an eighth more than in a payload of 1 KiB.
constexpr std::size_t kFirstBlock = 512;

class BlockStream : public xercesc::BinInputStream {
public:
    BlockStream(const char* bytes, std::size_t length) : bytes_(bytes), length_(length) {}

    XMLFilePos curPos() const override { return position_; }

    XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override {
        const std::size_t count = std::min({block_, maxToRead, length_ - position_});
        if (count > 0) std::memcpy(toFill, bytes_ + position_, count);
        position_ += count;
        if (block_ < maxToRead) block_ *= 2;
        return count;
    }

    const XMLCh* getContentType() const override { return nullptr; }

private:
    const char* bytes_;
    std::size_t length_;
    std::size_t position_ = 0;
    std::size_t block_ = kFirstBlock;
};

}  // namespace

MemoryInputSource::MemoryInputSource(const char* bytes, std::size_t length, const XMLCh* systemId,
                                     xercesc::MemoryManager* manager)
    : InputSource(systemId, manager), bytes_(bytes), length_(length) {}

xercesc::BinInputStream* MemoryInputSource::makeStream() const {
    return new (getMemoryManager()) BlockStream(bytes_, length_);
}

}  // namespace qern::util::xml
