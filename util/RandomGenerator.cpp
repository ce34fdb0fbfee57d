#include "util/RandomGenerator.h"

#include "util/Lexical.h"
#include "util/Md5.h"
#include "util/Platform.h"
#include "util/QernDate.h"
#include "util/Text.h"

#include <boost/random/uniform_int_distribution.hpp>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <vector>

namespace qern::util {
namespace {

constexpr std::size_t alphabetSize = 34;
constexpr std::int32_t lastSymbol = 33;
static_assert(RandomGenerator::alphabet.size() == alphabetSize);

// Rounds of drawing and erasing before an identifier is built directly instead. The
// forbidden sets in use end in a few rounds; a set that leaves only rare identifiers
// could take millions.
constexpr std::size_t plainRounds = 1000;

void putLittleEndian(std::uint64_t value, std::size_t width, std::uint8_t* bytes) {
    for (std::size_t i = 0; i < width; ++i) {
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// The forbidden strings as an Aho-Corasick automaton over the alphabet. The paths from the
// start through states that complete no forbidden string are exactly the allowed
// identifiers, so the automaton both decides whether an identifier of a length exists and
// can build one character by character without ever running into a dead end.
class ForbiddenAutomaton {
public:
    explicit ForbiddenAutomaton(const std::set<std::string>& forbidden) {
        next_.emplace_back().fill(-1);
        completes_.push_back(false);
        for (const std::string& word : forbidden) {
            if (word.empty() ||
                word.find_first_not_of(RandomGenerator::alphabet) != std::string::npos) {
                continue;
            }
            int node = 0;
            for (const char c : word) {
                const auto symbol = RandomGenerator::alphabet.find(c);
                if (next_[node][symbol] < 0) {
                    next_[node][symbol] = static_cast<int>(next_.size());
                    next_.emplace_back().fill(-1);
                    completes_.push_back(false);
                }
                node = next_[node][symbol];
            }
            completes_[node] = true;
        }
        linkFallbacks();
        measureReach();
    }

    /// Whether some identifier of `length` characters contains no forbidden string.
    bool allows(std::size_t length) const { return reach_[0] >= length; }

    /// An allowed identifier of `length` characters, which `allows` must have promised:
    /// each character is drawn with `draw(count)` among those after which the rest can still
    /// be completed.
    template <typename Draw>
    std::string build(std::size_t length, Draw draw) const {
        std::string id;
        id.reserve(length);
        int node = 0;
        std::array<std::size_t, alphabetSize> candidates{};
        while (id.size() < length) {
            const std::size_t rest = length - id.size() - 1;
            std::size_t count = 0;
            for (std::size_t symbol = 0; symbol < alphabetSize; ++symbol) {
                const int target = next_[node][symbol];
                if (!completes_[target] && reach_[target] >= rest) candidates[count++] = symbol;
            }
            const std::size_t symbol = candidates[draw(count)];
            id.push_back(RandomGenerator::alphabet[symbol]);
            node = next_[node][symbol];
        }
        return id;
    }

private:
    void linkFallbacks() {
        std::vector<int> fallback(next_.size(), 0);
        std::vector<int> queue;
        for (auto& target : next_[0]) {
            if (target < 0) {
                target = 0;
            } else {
                queue.push_back(target);
            }
        }
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const int node = queue[head];
            if (completes_[fallback[node]]) completes_[node] = true;
            for (std::size_t symbol = 0; symbol < alphabetSize; ++symbol) {
                int& target = next_[node][symbol];
                if (target < 0) {
                    target = next_[fallback[node]][symbol];
                } else {
                    fallback[target] = next_[fallback[node]][symbol];
                    queue.push_back(target);
                }
            }
        }
    }

    // The most characters that can follow each allowed state. States are settled from the
    // dead ends backwards, each once all its successors are; those never settled reach a
    // cycle, and any number of characters can follow them.
    void measureReach() {
        const std::size_t states = next_.size();
        reach_.assign(states, 0);
        std::vector<std::size_t> unsettled(states, 0);
        std::vector<std::vector<int>> predecessors(states);
        std::vector<int> settled;
        for (std::size_t node = 0; node < states; ++node) {
            if (completes_[node]) continue;
            for (const int target : next_[node]) {
                if (completes_[target]) continue;
                ++unsettled[node];
                predecessors[target].push_back(static_cast<int>(node));
            }
            if (unsettled[node] == 0) settled.push_back(static_cast<int>(node));
        }
        for (std::size_t head = 0; head < settled.size(); ++head) {
            const int node = settled[head];
            for (const int predecessor : predecessors[node]) {
                reach_[predecessor] = std::max(reach_[predecessor], reach_[node] + 1);
                if (--unsettled[predecessor] == 0) settled.push_back(predecessor);
            }
        }
        for (std::size_t node = 0; node < states; ++node) {
            if (!completes_[node] && unsettled[node] > 0) {
                reach_[node] = std::numeric_limits<std::size_t>::max();
            }
        }
    }

    std::vector<std::array<int, alphabetSize>> next_;
    std::vector<bool> completes_;
    std::vector<std::size_t> reach_;
};

}  // namespace

RandomGenerator& RandomGenerator::instance() {
    static RandomGenerator generator([] {
        const std::int64_t localMillis = QernDate().totalMillis();
        const std::int32_t processId = platform::getpid();
        const std::int64_t clockTicks = platform::clock();
        const std::array<std::int32_t, 3> rands{platform::rand(), platform::rand(),
                                                platform::rand()};
        return deriveSeed(localMillis, processId, clockTicks, rands);
    }());
    return generator;
}

RandomGenerator::RandomGenerator(std::uint32_t seed) : engine_(seed) {}

std::string RandomGenerator::randomId(std::size_t length) {
    return randomId(length, {});
}

std::string RandomGenerator::randomId(std::size_t length, const std::set<std::string>& forbidden) {
    if (length == 0) {
        throw std::invalid_argument("Zufallskennung der Laenge 0 angefordert");
    }
    const ForbiddenAutomaton automaton(forbidden);
    if (!automaton.allows(length)) {
        throw std::invalid_argument("Zufallskennung der Laenge " + toString(length) +
                                    " angefordert, die die verbotenen Zeichenfolgen ausschliessen");
    }
    std::string id;
    for (std::size_t round = 0; round < plainRounds;) {
        id.push_back(alphabet[static_cast<std::size_t>(uniform(0, lastSymbol))]);
        if (id.size() != length) continue;
        ++round;
        for (const std::string& word : forbidden) {
            id = eraseAll(id, word);
        }
        if (id.size() == length) return id;
    }
    return automaton.build(length, [this](std::size_t count) {
        return static_cast<std::size_t>(uniform(0, static_cast<std::int32_t>(count) - 1));
    });
}

std::int32_t RandomGenerator::nextInt(std::int32_t min, std::int32_t max) {
    if (min >= max) {
        throw std::range_error(
            "Zufallszahl im ungueltigen Intervall angefordert: min ist nicht kleiner max");
    }
    return uniform(min, max - 1);
}

std::int32_t RandomGenerator::nextInt() {
    return uniform(0, 2147483647);
}

std::uint32_t RandomGenerator::deriveSeed(std::int64_t localMillis, std::int32_t processId,
                                          std::int64_t clockTicks,
                                          const std::array<std::int32_t, 3>& rands) {
    // Each digest finalises the same context without resetting it, so every piece is mixed
    // into the padded state of the pieces before it.
    digest::MD5 md5;
    std::uint8_t millis[8];
    putLittleEndian(static_cast<std::uint64_t>(localMillis), 8, millis);
    md5.digest(millis, 0, sizeof millis);
    std::uint8_t pid[4];
    putLittleEndian(static_cast<std::uint32_t>(processId), 4, pid);
    md5.digest(pid, 0, sizeof pid);
    std::uint8_t ticks[4];
    putLittleEndian(static_cast<std::uint32_t>(clockTicks), 4, ticks);
    md5.digest(ticks, 0, sizeof ticks);
    std::uint8_t randoms[12];
    for (std::size_t i = 0; i < rands.size(); ++i) {
        putLittleEndian(static_cast<std::uint32_t>(rands[i]), 4, randoms + 4 * i);
    }
    md5.digest(randoms, 0, sizeof randoms);
    const auto& seed = md5.finish();
    return std::uint32_t{seed[0]} | std::uint32_t{seed[1]} << 8 | std::uint32_t{seed[2]} << 16 |
           std::uint32_t{seed[3]} << 24;
}

std::int32_t RandomGenerator::uniform(std::int32_t lowest, std::int32_t highest) {
    return boost::random::uniform_int_distribution<std::int32_t>(lowest, highest)(engine_);
}

}  // namespace qern::util
