#include "util/xml/detail/XmlReaderState.h"

namespace qern::util::xml {

namespace {

// Most elements have a handful of distinct child names, which are found sooner one after
// the other than through a hash; past this many a level gets an index.
constexpr std::size_t kSearchedNames = 16;

// The numbers of names count up from 1; spread, they leave the buckets few runs.
std::size_t hashOf(std::uint32_t nameId) {
    return static_cast<std::uint32_t>(nameId * 0x9E3779B1u);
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
    // The steps of the path keep the numbers of their names, which would stand for others.
    if (names.clearIfFull()) currentPath = XPath();
    return true;
}

std::int32_t XmlReaderState::countSibling(const std::uint32_t nameId) {
    Level& level = levels_.back();
    if (level.bucketCount == 0) {
        for (std::size_t i = level.counters; i < used_; ++i) {
            if (counters_[i].nameId == nameId) return ++counters_[i].count;
        }
    } else {
        const std::size_t mask = level.bucketCount - 1;
        for (std::size_t slot = hashOf(nameId) & mask;; slot = (slot + 1) & mask) {
            const std::uint32_t taken = buckets_[level.buckets + slot];
            if (taken == 0) break;
            SiblingCounter& counter = counters_[taken - 1];
            if (counter.nameId == nameId) return ++counter.count;
        }
    }
    if (used_ == counters_.size()) counters_.emplace_back();
    SiblingCounter& counter = counters_[used_++];
    counter.nameId = nameId;
    counter.count = 1;
    const std::size_t distinct = used_ - level.counters;
    if (level.bucketCount != 0) {
        // At most half full, so that a search ends soon at an empty bucket.
        if (2 * distinct > level.bucketCount) {
            index(level, 2 * level.bucketCount);
        } else {
            insert(level, used_ - 1);
        }
    } else if (distinct > kSearchedNames) {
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
    std::size_t slot = hashOf(counters_[counter].nameId) & mask;
    while (buckets_[level.buckets + slot] != 0)
        slot = (slot + 1) & mask;
    buckets_[level.buckets + slot] = static_cast<std::uint32_t>(counter + 1);
}

XmlReaderStateHolder::XmlReaderStateHolder() : state_(std::make_unique<XmlReaderState>()) {}

XmlReaderStateHolder::~XmlReaderStateHolder() = default;

}  // namespace qern::util::xml
