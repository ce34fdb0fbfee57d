#pragma once

#include <memory>

namespace qern::util::xml {

class XmlReaderState;

/// Owns the state of a read that a caller wants to continue later. The read text must stay
/// alive, unchanged, until the last read on this holder. Reads on one holder are made one at
/// a time, from any thread.
class XmlReaderStateHolder {
public:
    XmlReaderStateHolder();
    ~XmlReaderStateHolder();
    XmlReaderStateHolder(const XmlReaderStateHolder&) = delete;
    XmlReaderStateHolder& operator=(const XmlReaderStateHolder&) = delete;

    XmlReaderState& state() { return *state_; }

private:
    std::unique_ptr<XmlReaderState> state_;
};

}  // namespace qern::util::xml
