#pragma once

#include "iface/HostObjects.h"
#include "iface/Services.h"

#include <memory>
#include <string>
#include <vector>

namespace qern::plugin2::host {

/// Records the routed recipient and answers the host's wishes for the result document.
class TransferState : public iface::TransferState {
public:
    struct Wishes {
        bool errors = true;
        bool identifiers = false;
        bool identifiersToo = false;
    };

    TransferState() = default;
    explicit TransferState(Wishes wishes) : wishes_(wishes) {}

    void setEmpfaenger(const std::string& empfaenger) override;
    void setEmpfaengerId(const std::string& empfaengerId) override;
    bool errorsWanted() const override;
    bool identifiersWanted() const override;
    bool identifiersWantedToo() const override;

    /// Null until the plugin set it.
    const std::string* empfaenger() const { return hasEmpfaenger_ ? &empfaenger_ : nullptr; }
    const std::string* empfaengerId() const { return hasEmpfaengerId_ ? &empfaengerId_ : nullptr; }
    /// Every call on this object by name, in order ("setEmpfaenger", "errorsWanted", ...).
    const std::vector<std::string>& calls() const { return calls_; }

private:
    Wishes wishes_;
    std::string empfaenger_;
    std::string empfaengerId_;
    bool hasEmpfaenger_ = false;
    bool hasEmpfaengerId_ = false;
    mutable std::vector<std::string> calls_;
};

/// Marks a transfer that refers to a payload it does not own.
struct BorrowedPayload {};
inline constexpr BorrowedPayload borrowedPayload{};

/// One transmission: the payload, the recipient data the plugin handed over (owned), and
/// the transfer's state.
class HostTransfer : public iface::HostTransfer {
public:
    explicit HostTransfer(std::string payload, TransferState::Wishes wishes = {})
        : owned_(std::move(payload)), payload_(&owned_), state_(wishes) {}
    /// Refers to `payload`, which must outlive the transfer unchanged: a payload of
    /// gigabytes is then held once, by whoever read it.
    HostTransfer(BorrowedPayload, const std::string& payload, TransferState::Wishes wishes = {})
        : payload_(&payload), state_(wishes) {}
    HostTransfer(const HostTransfer&) = delete;
    HostTransfer& operator=(const HostTransfer&) = delete;

    const std::string& payload() const override { return *payload_; }
    void setNutzdaten(iface::INutzdaten* nutzdaten) override { nutzdaten_.reset(nutzdaten); }
    iface::INutzdaten* nutzdaten() const override { return nutzdaten_.get(); }
    TransferState* state() override {
        ++stateCalls_;
        return &state_;
    }

    /// The state without counting a call.
    const TransferState& peekState() const { return state_; }
    int stateCalls() const { return stateCalls_; }

private:
    std::string owned_;
    const std::string* payload_;
    std::unique_ptr<iface::INutzdaten> nutzdaten_;
    TransferState state_;
    int stateCalls_ = 0;
};

}  // namespace qern::plugin2::host
