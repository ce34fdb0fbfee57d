#include "util/xml/detail/XmlReaderState.h"

#include <functional>
#include <string_view>

namespace qern::util::xml {

namespace {

// Most elements have a handful of distinct child names, which are found sooner one after
// the other than through a hash; past this many a level gets an index.
constexpr std::size_t kSearchedNames = 16;

std::size_t hashOf(const std::string& name) {
    return std::hash<std::string_view>()(std::string_view(name));
}

}  // namespace

XmlReaderState::XmlReaderState() : levels_(1) {}

XmlReaderState::~XmlReaderState() {
    // A parse that stopped early still holds its input; let the reader release it before
    // the source goes.
    releaseInput();
    reader.reset();
}

void XmlReaderState::releaseInput() {
    brokenOff_ = true;
    if (!reader || !started || !moreToCome) return;
    moreToCome = false;
    try {
        reader->parseReset(token);
    } catch (...) {
    }
}

bool XmlReaderState::recycle() {
    if (brokenOff_ || namespaceLoad_ > kNamespaceLoadLimit) return false;
    if (reader) {
        if (started && moreToCome) {
            try {
                reader->parseReset(token);
            } catch (...) {
                return false;
            }
        }
        if (memory.liveBytes() > readerBytes + kReaderGrowthLimit) return false;
        reader->setContentHandler(nullptr);
        reader->setErrorHandler(nullptr);
        reader->setDeclarationHandler(&entityGuard);
    } else {
        // A reader whose making failed has left its blocks behind.
        source.reset();
        memory.releaseAll();
    }
    started = false;
    token = xercesc::XMLPScanToken();
    entityGuard.setLocator(nullptr);
    entityGuard.clear();
    locator = nullptr;
    spans.reset();
    currentPath.clear();
    encodingName.clear();
    sourceEncoding.clear();
    nameTranscoder.reset();
    moreToCome = true;
    used_ = 0;
    levels_.assign(1, Level());
    buckets_.clear();
    matcher.clear();
    return true;
}

std::int32_t XmlReaderState::countSibling(const std::string& name) {
    Level& level = levels_.back();
    std::size_t hash = 0;
    if (level.bucketCount == 0) {
        for (std::size_t i = level.counters; i < used_; ++i) {
            if (counters_[i].name == name) return ++counters_[i].count;
        }
    } else {
        hash = hashOf(name);
        const std::size_t mask = level.bucketCount - 1;
        for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const std::uint32_t taken = buckets_[level.buckets + slot];
            if (taken == 0) break;
            SiblingCounter& counter = counters_[taken - 1];
            if (counter.hash == hash && counter.name == name) return ++counter.count;
        }
    }
    if (used_ == counters_.size()) counters_.emplace_back();
    SiblingCounter& counter = counters_[used_++];
    counter.name = name;
    counter.count = 1;
    const std::size_t names = used_ - level.counters;
    if (level.bucketCount != 0) {
        counter.hash = hash;
        // At most half full, so that a search ends soon at an empty bucket.
        if (2 * names > level.bucketCount) {
            index(level, 2 * level.bucketCount);
        } else {
            insert(level, used_ - 1);
        }
    } else if (names > kSearchedNames) {
        for (std::size_t i = level.counters; i < used_; ++i)
            counters_[i].hash = hashOf(counters_[i].name);
        index(level, 4 * kSearchedNames);
    }
    return 1;
}

void XmlReaderState::index(Level& level, std::size_t bucketCount) {
    // The innermost level's index is the last in the buckets.
    level.bucketCount = bucketCount;
    buckets_.resize(level.buckets);
    buckets_.resize(level.buckets + bucketCount, 0);
    for (std::size_t i = level.counters; i < used_; ++i)
        insert(level, i);
}

void XmlReaderState::insert(const Level& level, std::size_t counter) {
    const std::size_t mask = level.bucketCount - 1;
    std::size_t slot = counters_[counter].hash & mask;
    while (buckets_[level.buckets + slot] != 0)
        slot = (slot + 1) & mask;
    buckets_[level.buckets + slot] = static_cast<std::uint32_t>(counter + 1);
}

XmlReaderStateHolder::XmlReaderStateHolder() : state_(std::make_unique<XmlReaderState>()) {}

XmlReaderStateHolder::~XmlReaderStateHolder() = default;

}  // namespace qern::util::xml
