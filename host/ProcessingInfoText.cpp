/*
 * Parses a separator-framed text in one forward pass and throws at the first piece that breaks the
 * frame. Empty text and a lone file separator both give no pairs.
 */
#include "host/ProcessingInfoText.h"

#include <stdexcept>

namespace qern::plugin2::host {

namespace {

constexpr char fileSeparator = '\x1C';
constexpr char groupSeparator = '\x1D';

}  // namespace

std::vector<std::pair<std::string, std::string>> splitProcessingInfo(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> pairs;
    if (text.empty()) return pairs;
    if (text.front() != fileSeparator) {
        throw std::runtime_error("processing info does not begin with the file separator");
    }
    // Each turn starts just behind a file separator; the one that closes a pair also opens the
    // next.
    std::string::size_type pos = 1;
    while (pos < text.size()) {
        const auto end = text.find(fileSeparator, pos);
        if (end == std::string::npos) {
            throw std::runtime_error("processing info ends inside a property");
        }
        const std::string section = text.substr(pos, end - pos);
        // GS name GS value GS
        const auto second = section.find(groupSeparator, 1);
        // Without the npos test, `second + 1` would wrap to 0 and search from the start again.
        const auto third = second == std::string::npos ? std::string::npos
                                                       : section.find(groupSeparator, second + 1);
        // The size test comes first because `front` and `back` need a non-empty section. For GS a
        // GS bc GS, `second` is 2 and `third` is 5, the last index; a further GS inside the value
        // would make `third` fall short.
        if (section.size() < 3 || section.front() != groupSeparator ||
            section.back() != groupSeparator || third != section.size() - 1) {
            throw std::runtime_error("malformed property at byte " + std::to_string(pos));
        }
        pairs.emplace_back(section.substr(1, second - 1),
                           section.substr(second + 1, third - second - 1));
        pos = end + 1;
    }
    return pairs;
}

}  // namespace qern::plugin2::host
