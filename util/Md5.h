#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qern::digest {

/// The MD5 message digest of RFC 1321 over bytes fed in pieces.
///
/// Finishing does not reset the context: later updates and finishes go on from the state
/// that the padding and the last block left, so they do not give the digest of the joined
/// input. The random generator's seed is drawn from exactly that continuation.
class MD5 {
public:
    using Digest = std::array<std::uint8_t, 16>;

    MD5();
    MD5(const MD5&) = default;
    MD5& operator=(const MD5&) = default;
    virtual ~MD5() = default;

    /// Feeds the `length` bytes from `data` + `offset`.
    void update(const std::uint8_t* data, std::size_t offset, std::size_t length);
    void update(const char* data, std::size_t offset, std::size_t length);

    /// Pads, finalises and returns the digest. The reference stays valid until the next
    /// finalisation of this context or its end.
    const Digest& finish();

    /// `update`, then `finish`.
    const Digest& digest(const std::uint8_t* data, std::size_t offset, std::size_t length);
    const Digest& digest(const char* data, std::size_t offset, std::size_t length);

    /// -1, 0 or 1 as this context's last digest sorts before, equals or follows the other's,
    /// byte by byte as unsigned values. A context never finished has a digest of zeros.
    int compare(const MD5& other) const;

private:
    void transform(const std::uint8_t* block);

    std::uint32_t count_[2];
    std::uint32_t state_[4];
    std::uint8_t buffer_[64];
    Digest digest_;
};

}  // namespace qern::digest
