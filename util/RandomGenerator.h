#pragma once

#include <boost/random/mersenne_twister.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace qern::util {

/// Pseudo-random identifiers and integers from one 32-bit Mersenne Twister. Not for secrets:
/// the seed comes from the clock, the process id and the runtime's `rand`. Not guarded for
/// concurrent use.
class RandomGenerator {
public:
    /// The 34 identifier characters: the digits 1..9 and A..Z without O.
    static constexpr std::string_view alphabet = "123456789ABCDEFGHIJKLMNPQRSTUVWXYZ";

    /// The process-wide generator, seeded from `deriveSeed` on the first call and never again.
    static RandomGenerator& instance();

    /// A generator of its own with a fixed seed, for sequences that must repeat.
    explicit RandomGenerator(std::uint32_t seed);
    RandomGenerator(const RandomGenerator&) = delete;
    RandomGenerator& operator=(const RandomGenerator&) = delete;

    /// `length` characters of `alphabet`. `std::invalid_argument` for length 0.
    std::string randomId(std::size_t length);
    /// `length` characters of `alphabet` in which none of `forbidden` occurs. Characters are
    /// drawn and the forbidden strings erased, in set order and also where an erasure joins
    /// a new one, until the identifier is whole again. Should that take more than 1000
    /// rounds, as only a set that leaves few identifiers makes it, the identifier is built
    /// directly instead, each character drawn among those after which it can still be
    /// completed. So every request that some identifier can meet ends, in time bounded by
    /// the length and the size of the set. Throws `std::invalid_argument` for length 0 and,
    /// exactly, for a set that leaves no such identifier.
    std::string randomId(std::size_t length, const std::set<std::string>& forbidden);

    /// Uniform in [min, max); `std::range_error` unless min < max.
    std::int32_t nextInt(std::int32_t min, std::int32_t max);
    /// Uniform in [0, 2147483647].
    std::int32_t nextInt();

    /// The seed of the process-wide generator: the first four bytes, little-endian, of one
    /// MD5 context that digests the local time in milliseconds (8 bytes), the process id,
    /// the processor-time counter and three results of `rand` (4 bytes each, little-endian),
    /// one finalisation after each, then finishes once more.
    static std::uint32_t deriveSeed(std::int64_t localMillis, std::int32_t processId,
                                    std::int64_t clockTicks,
                                    const std::array<std::int32_t, 3>& rands);

private:
    std::int32_t uniform(std::int32_t lowest, std::int32_t highest);

    boost::random::mt19937 engine_;
};

}  // namespace qern::util
