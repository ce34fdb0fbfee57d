#pragma once

#include "iface/Services.h"

#include <memory>
#include <string>

namespace pelu2 {

/// The frame of a data-processing service: the host's logger and the owned companion,
/// and the way failures reach the host.
class BaseDataProcessingService : public qern::plugin2::iface::IKovaroDataProcessingService {
public:
    /// `logger` may be null and is not owned; `companion` is owned.
    BaseDataProcessingService(qern::plugin2::iface::HostLogger* logger,
                              qern::plugin2::iface::ServiceCompanion* companion) noexcept
        : logger_(logger), companion_(companion) {}
    ~BaseDataProcessingService() override;

    bool isReady() override { return true; }
    qern::plugin2::iface::ServiceCompanion* companion() override { return companion_.get(); }
    qern::plugin2::iface::ServiceCompanion* ownedCompanion() override { return companion_.get(); }

    BaseDataProcessingService(const BaseDataProcessingService&) = delete;
    BaseDataProcessingService& operator=(const BaseDataProcessingService&) = delete;

protected:
    /// Sends the text that `buildMessage()` returns to the logger at the failure level,
    /// building it only when the logger is there and wants that level.
    template <typename BuildMessage>
    void reportFailure(BuildMessage&& buildMessage) const {
        if (!logger_ || !logger_->isEnabled(failureLevel)) return;
        logger_->log(buildMessage(), failureLevel);
    }

    qern::plugin2::iface::HostLogger* logger_;

private:
    static constexpr int failureLevel = 4;

    std::unique_ptr<qern::plugin2::iface::ServiceCompanion> companion_;
};

}  // namespace pelu2
