/*
 * Computes a 128-bit MD5 digest over input that may arrive in pieces of any size. `update` counts
 * the bits and collects bytes in a 64-byte buffer, and `transform` folds each full block into the
 * four state words. `finish` pads the input, adds its length as the last eight bytes and writes
 * the state out as the digest. Count, buffer and state carry over from call to call, so an
 * independent digest needs a new object.
 */
#include "util/Md5.h"

#include <cstring>

namespace qern::digest {
namespace {

constexpr std::uint32_t sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// The row is the round and the column the step within a group of four. The amounts lie between 4
// and 23, so neither shift in `rotateLeft` reaches 32, which would be undefined.
constexpr int shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// The entries after the first are zero. `finish` takes between 1 and 64 of these bytes.
constexpr std::uint8_t padding[64] = {0x80};

std::uint32_t rotateLeft(std::uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// The bytes are widened before shifting, so the top byte is not shifted into the sign bit of an
// int.
std::uint32_t readLittleEndian(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

void writeLittleEndian(std::uint32_t value, std::uint8_t* bytes) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace

MD5::MD5()
    : count_{0, 0}, state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, buffer_{}, digest_{} {}

void MD5::update(const std::uint8_t* data, std::size_t offset, std::size_t length) {
    const std::uint8_t* bytes = data + offset;
    // The count is in bits, so the fill of the buffer follows from it and needs no field of its
    // own: after 70 bytes it is 560, and 560 / 8 modulo 64 gives position 6.
    std::size_t position = (count_[0] >> 3) & 0x3F;
    const std::uint64_t bits =
        (std::uint64_t{count_[1]} << 32 | count_[0]) + 8 * std::uint64_t{length};
    count_[0] = static_cast<std::uint32_t>(bits);
    count_[1] = static_cast<std::uint32_t>(bits >> 32);
    while (length > 0) {
        // Takes no more than completes the block. With 60 bytes waiting and 10 arriving, the first
        // pass copies 4 and transforms, the second puts 6 at the start of the buffer.
        const std::size_t take = length < 64 - position ? length : 64 - position;
        std::memcpy(buffer_ + position, bytes, take);
        position += take;
        bytes += take;
        length -= take;
        if (position == 64) {
            transform(buffer_);
            position = 0;
        }
    }
}

void MD5::update(const char* data, std::size_t offset, std::size_t length) {
    update(reinterpret_cast<const std::uint8_t*>(data), offset, length);
}

const MD5::Digest& MD5::finish() {
    // Saved before padding, because `update` counts the padding too and the length must cover the
    // message alone.
    const std::uint32_t savedCount[2] = {count_[0], count_[1]};
    const std::size_t position = (count_[0] >> 3) & 0x3F;
    // Fills the block to byte 56, which leaves eight for the length. At position 3 that takes 53
    // bytes; at position 60 it takes 60, of which 4 finish this block and 56 go into the next.
    update(padding, 0, position < 56 ? 56 - position : 120 - position);
    // The length goes into a copy of the block only: the context keeps counting from the
    // padded state and never sees these eight bytes as input.
    std::uint8_t block[64];
    std::memcpy(block, buffer_, 56);
    writeLittleEndian(savedCount[0], block + 56);
    writeLittleEndian(savedCount[1], block + 60);
    transform(block);
    for (int i = 0; i < 4; ++i) {
        writeLittleEndian(state_[i], digest_.data() + 4 * i);
    }
    return digest_;
}

const MD5::Digest& MD5::digest(const std::uint8_t* data, std::size_t offset, std::size_t length) {
    update(data, offset, length);
    return finish();
}

const MD5::Digest& MD5::digest(const char* data, std::size_t offset, std::size_t length) {
    update(data, offset, length);
    return finish();
}

int MD5::compare(const MD5& other) const {
    for (std::size_t i = 0; i < digest_.size(); ++i) {
        if (digest_[i] != other.digest_[i]) return digest_[i] < other.digest_[i] ? -1 : 1;
    }
    return 0;
}

void MD5::transform(const std::uint8_t* block) {
    std::uint32_t words[16];
    for (int i = 0; i < 16; ++i) {
        words[i] = readLittleEndian(block + 4 * i);
    }
    std::uint32_t a = state_[0];
    std::uint32_t b = state_[1];
    std::uint32_t c = state_[2];
    std::uint32_t d = state_[3];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        int word;
        // Each round has its own mixing function and word order. The factors 1, 5, 3 and 7 are
        // odd, so a round uses each of the 16 words once; step 17, for example, reads word (5 * 17
        // + 1) % 16 = 6.
        switch (i / 16) {
            case 0:
                f = (b & c) | (~b & d);
                word = i;
                break;
            case 1:
                f = (d & b) | (~d & c);
                word = (5 * i + 1) % 16;
                break;
            case 2:
                f = b ^ c ^ d;
                word = (3 * i + 5) % 16;
                break;
            default:
                f = c ^ (b | ~d);
                word = (7 * i) % 16;
                break;
        }
        // Must be computed before the four variables move along, as it needs the old `a` and `b`.
        const std::uint32_t rotated =
            rotateLeft(a + f + sines[i] + words[word], shifts[i / 16][i % 4]);
        a = d;
        d = c;
        c = b;
        b += rotated;
    }
    // Added to the old state, not stored over it, so that the result depends on the earlier blocks
    // as well.
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

}  // namespace qern::digest
