#include "util/RandomGenerator.h"

#include "util/Lexical.h"
#include "util/Md5.h"
#include "util/Platform.h"
#include "util/QernDate.h"
#include "util/TextHelpers.h"

#include <boost/random/uniform_int_distribution.hpp>

#include <stdexcept>
#include <vector>

namespace qern::util {
namespace {

constexpr std::size_t alphabetSize = 34;
constexpr std::int32_t lastSymbol = 33;
static_assert(RandomGenerator::alphabet.size() == alphabetSize);

void putLittleEndian(std::uint64_t value, std::size_t width, std::uint8_t* bytes) {
    for (std::size_t i = 0; i < width; ++i) {
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Whether some identifier of `length` characters contains none of `forbidden`. The forbidden
// strings go into an Aho-Corasick automaton over the alphabet; the paths from the start
// through states that complete no forbidden string are exactly the allowed identifiers.
// Since every prefix of an allowed identifier is allowed, one of `length` characters exists
// exactly when such a path can loop or its longest is long enough.
bool identifierPossible(std::size_t length, const std::set<std::string>& forbidden,
                        std::string_view alphabet) {
    std::vector<std::array<int, alphabetSize>> next(1);
    next[0].fill(-1);
    std::vector<bool> completes(1, false);
    for (const std::string& word : forbidden) {
        if (word.empty() || word.find_first_not_of(alphabet) != std::string::npos) continue;
        int node = 0;
        for (const char c : word) {
            const auto symbol = alphabet.find(c);
            if (next[node][symbol] < 0) {
                next[node][symbol] = static_cast<int>(next.size());
                next.emplace_back().fill(-1);
                completes.push_back(false);
            }
            node = next[node][symbol];
        }
        completes[node] = true;
    }

    std::vector<int> fallback(next.size(), 0);
    std::vector<int> queue;
    for (auto& target : next[0]) {
        if (target < 0) {
            target = 0;
        } else {
            queue.push_back(target);
        }
    }
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const int node = queue[head];
        if (completes[fallback[node]]) completes[node] = true;
        for (std::size_t symbol = 0; symbol < alphabetSize; ++symbol) {
            int& target = next[node][symbol];
            if (target < 0) {
                target = next[fallback[node]][symbol];
            } else {
                fallback[target] = next[fallback[node]][symbol];
                queue.push_back(target);
            }
        }
    }

    // Longest path from the start over allowed states, iteratively: 0 unvisited, 1 on the
    // path, 2 done.
    std::vector<int> mark(next.size(), 0);
    std::vector<std::size_t> longest(next.size(), 0);
    std::vector<std::pair<int, std::size_t>> stack{{0, 0}};
    mark[0] = 1;
    while (!stack.empty()) {
        auto& [node, symbol] = stack.back();
        if (symbol == alphabetSize) {
            mark[node] = 2;
            const std::size_t done = longest[node];
            stack.pop_back();
            if (!stack.empty()) {
                std::size_t& parent = longest[stack.back().first];
                if (done + 1 > parent) parent = done + 1;
            }
            continue;
        }
        const int target = next[node][symbol++];
        if (completes[target]) continue;
        if (mark[target] == 1) return true;
        if (mark[target] == 2) {
            if (longest[target] + 1 > longest[node]) longest[node] = longest[target] + 1;
            continue;
        }
        mark[target] = 1;
        stack.emplace_back(target, 0);
    }
    return longest[0] >= length;
}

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
    if (!identifierPossible(length, forbidden, alphabet)) {
        throw std::invalid_argument("Zufallskennung der Laenge " + toString(length) +
                                    " angefordert, die die verbotenen Zeichenfolgen ausschliessen");
    }
    std::string id;
    for (;;) {
        id.push_back(alphabet[static_cast<std::size_t>(uniform(0, lastSymbol))]);
        if (id.size() != length) continue;
        for (const std::string& word : forbidden) {
            id = eraseAll(id, word);
        }
        if (id.size() == length) return id;
    }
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
