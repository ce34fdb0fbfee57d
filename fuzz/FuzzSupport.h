#pragma once

#include "util/xml/XmlErrors.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace qern::fuzz {

/// Takes a fuzz input apart from the front: single bytes for choices, texts for
/// arguments, the rest for a document. Past the end every byte is 0 and every text empty,
/// so that any input decodes.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return pos_ >= size_; }
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    /// Bytes up to the next `separator` (which is dropped), or to the end.
    std::string textUntil(char separator) {
        const std::size_t begin = pos_;
        while (pos_ < size_ && static_cast<char>(data_[pos_]) != separator)
            ++pos_;
        std::string text(reinterpret_cast<const char*>(data_ + begin), pos_ - begin);
        if (pos_ < size_) ++pos_;
        return text;
    }
    /// A text whose length is given by the next byte, at most `max` bytes.
    std::string text(std::size_t max) {
        const auto length = std::min<std::size_t>({byte(), max, size_ - std::min(pos_, size_)});
        std::string text(reinterpret_cast<const char*>(data_ + pos_), length);
        pos_ += length;
        return text;
    }
    std::string rest() {
        const std::size_t begin = std::min(pos_, size_);
        pos_ = size_;
        return std::string(reinterpret_cast<const char*>(data_ + begin), size_ - begin);
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

/// Whether `e` is one of the errors that the reading layer documents: a value that can't be
/// resolved, a name outside ISO-8859-15, a transform or one-value read that failed. Every
/// other runtime error is a finding.
inline bool isDocumentedReadError(const std::runtime_error& e) {
    using namespace qern::util::xml;
    return dynamic_cast<const XmlValueError*>(&e) != nullptr ||
           dynamic_cast<const XmlTranscodingError*>(&e) != nullptr ||
           dynamic_cast<const XmlTransformError*>(&e) != nullptr ||
           dynamic_cast<const XmlValueReadError*>(&e) != nullptr;
}

/// Ends the run as a finding, with a message that says which promise broke.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "finding: %s\n", what);
    std::abort();
}

#define QERN_FUZZ_STRINGIFY2(x) #x
#define QERN_FUZZ_STRINGIFY(x) QERN_FUZZ_STRINGIFY2(x)
#define QERN_FUZZ_CHECK(condition) \
    ((condition)                   \
         ? (void)0                 \
         : ::qern::fuzz::fail(#condition " (" __FILE__ ":" QERN_FUZZ_STRINGIFY(__LINE__) ")"))

}  // namespace qern::fuzz
