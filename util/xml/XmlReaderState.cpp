/*
 * Keeps a parser between reads and decides whether it may serve another document. Sibling counts
 * live in one flat array: `levels_` holds the index at which the children of each open element
 * begin, and `used_` ends the live entries. `openElement` and `closeElement` must therefore pair
 * up around the `countSibling` calls.
 */
#include "util/xml/XmlReaderState.h"

namespace qern::util::xml {

XmlReaderState::XmlReaderState() : levels_{0} {}

XmlReaderState::~XmlReaderState() {
    // A parse that stopped early still holds its input; let the reader release it before
    // the source goes.
    releaseInput();
    reader.reset();
}

void XmlReaderState::releaseInput() {
    // Set even when there is no parse to reset, so that `recycle` refuses this state from now on.
    brokenOff_ = true;
    if (!reader || !started || !moreToCome) return;
    // Cleared before the reset, so that a later call, such as the destructor's, does not reset
    // again.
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
    source.reset();
    entityGuard.setLocator(nullptr);
    entityGuard.clear();
    locator = nullptr;
    currentOffset = 0;
    spans.clear();
    currentPath.clear();
    encodingName.clear();
    sourceEncoding.clear();
    layout = XmlUnitLayout();
    offsetBase = 0;
    offsetSettled = false;
    nameTranscoder.reset();
    moreToCome = true;
    copiedUpTo = 0;
    used_ = 0;
    levels_.resize(1);
    return true;
}

// Entries from `used_` on are leftovers whose strings are reused. Siblings a, b, a give 1, 1, 2.
std::int32_t XmlReaderState::countSibling(const std::string& name) {
    for (std::size_t i = levels_.back(); i < used_; ++i) {
        if (counters_[i].name == name) return ++counters_[i].count;
    }
    if (used_ == counters_.size()) counters_.emplace_back();
    SiblingCounter& counter = counters_[used_++];
    counter.name = name;
    counter.count = 1;
    return 1;
}

void XmlReaderState::openElement() {
    levels_.push_back(used_);
}

void XmlReaderState::closeElement() {
    // The bottom entry stays, so that `levels_.back()` is valid at the root level too.
    if (levels_.size() <= 1) return;
    used_ = levels_.back();
    levels_.pop_back();
}

XmlReaderStateHolder::XmlReaderStateHolder() : state_(std::make_unique<XmlReaderState>()) {}

XmlReaderStateHolder::~XmlReaderStateHolder() = default;

}  // namespace qern::util::xml
