#include "util/xml/XmlReaderState.h"

namespace qern::util::xml {

XmlReaderState::XmlReaderState() : levels_{0} {}

XmlReaderState::~XmlReaderState() {
    // A parse that stopped early still holds its input; let the reader release it before
    // the source goes.
    if (reader && moreToCome) {
        try {
            reader->parseReset(token);
        } catch (...) {
        }
    }
    reader.reset();
}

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
    if (levels_.size() <= 1) return;
    used_ = levels_.back();
    levels_.pop_back();
}

XmlReaderStateHolder::XmlReaderStateHolder() : state_(std::make_unique<XmlReaderState>()) {}

XmlReaderStateHolder::~XmlReaderStateHolder() = default;

}  // namespace qern::util::xml
