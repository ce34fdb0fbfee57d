#pragma once

#include "iface/HostObjects.h"

namespace qern::plugin2::host {

/// A companion that tells how often it was destroyed: the service owns it and must delete
/// it exactly once. `destroyed` must outlive the companion.
class ServiceCompanion : public iface::ServiceCompanion {
public:
    explicit ServiceCompanion(int* destroyed = nullptr, bool ready = true)
        : destroyed_(destroyed), ready_(ready) {}
    ~ServiceCompanion() override {
        if (destroyed_) ++*destroyed_;
    }
    bool isReady() const override { return ready_; }

private:
    int* destroyed_;
    bool ready_;
};

}  // namespace qern::plugin2::host
