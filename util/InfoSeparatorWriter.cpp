#include "util/InfoSeparatorWriter.h"

#include <stdexcept>

namespace qern::util {

namespace {

constexpr char separators[] = {'\x1C', '\x1D', '\x1E', '\x1F'};
constexpr int deepestLevel = 3;

}  // namespace

void InfoSeparatorWriter::beginSection() {
    if (level_ >= deepestLevel) {
        throw std::runtime_error("Falschbedienung. Zu viele Hierarchie-Ebenen.");
    }
    // The owed leading separator of the current level comes first; the new level's own
    // leading separator stays owed to its first field.
    if (atStart_) {
        text_ += separators[level_];
        ++level_;
    } else {
        ++level_;
        text_ += separators[level_];
    }
}

void InfoSeparatorWriter::addField(const std::string& value) {
    const char separator = separators[level_];
    if (atStart_) {
        text_ += separator;
        atStart_ = false;
    }
    text_ += value;
    text_ += separator;
}

void InfoSeparatorWriter::endSection() {
    if (level_ == 0) {
        throw std::runtime_error("Falschbedienung. Vor Ende kein Bereich gestartet.");
    }
    --level_;
    text_ += separators[level_];
    atStart_ = false;
}

void InfoSeparatorWriter::addPair(const std::string& first, const std::string& second) {
    beginSection();
    addField(first);
    addField(second);
    endSection();
}

}  // namespace qern::util
