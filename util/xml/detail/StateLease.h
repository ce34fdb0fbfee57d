#pragma once

#include "util/xml/XmlReaderStateHolder.h"
#include "util/xml/detail/XmlProcessState.h"
#include "util/xml/detail/XmlReaderState.h"

#include <memory>
#include <utility>

namespace qern::util::xml {

/// The state of one read: the caller's, or one of this thread's idle states that goes back on
/// every road out of the read, unless the parser ran out of memory in it. Making and
/// destroying a SAX2 reader costs more than a read of a payload's header, so one-off reads
/// reuse a reader and the storage its stacks have grown. A state in use is never idle: a read
/// started while another runs (from a transformation function) gets one of its own.
class StateLease {
public:
    explicit StateLease(XmlReaderStateHolder* holder) {
        if (holder != nullptr) {
            state_ = &holder->state();
        } else {
            own_ = XmlThreadState::get().takeIdleState();
            state_ = own_.get();
        }
    }
    ~StateLease() {
        if (own_ && !discarded_) XmlThreadState::get().giveIdleState(std::move(own_));
    }
    StateLease(const StateLease&) = delete;
    StateLease& operator=(const StateLease&) = delete;

    XmlReaderState& state() { return *state_; }
    /// The state is destroyed, not kept, when the read ends.
    void discard() { discarded_ = true; }

private:
    XmlReaderState* state_ = nullptr;
    std::unique_ptr<XmlReaderState> own_;
    bool discarded_ = false;
};

}  // namespace qern::util::xml
