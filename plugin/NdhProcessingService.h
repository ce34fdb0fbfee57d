#pragma once

#include "plugin/BaseDataProcessingService.h"

#include <string>

namespace pelu2 {

/// Reads the recipient from a transmission's payload header and routes the transmission
/// to its Land before it is sent.
class NdhProcessingService : public BaseDataProcessingService {
public:
    using BaseDataProcessingService::BaseDataProcessingService;

    /// Hands the host an `EmpfaengerData` with the recipient of the payload header. The
    /// first recipient read is kept: later calls hand it over again without reading.
    qern::plugin2::iface::Status readNutzdaten(qern::plugin2::iface::HostTransfer* transfer,
                                               const std::string& options) override;
    qern::plugin2::iface::Status unsupportedFirst(qern::plugin2::iface::HostTransfer* transfer,
                                                  std::string& out) override;
    qern::plugin2::iface::Status unsupportedSecond(
        qern::plugin2::iface::HostTransfer* transfer) override;
    /// Routes the recipient that `readNutzdaten` handed over to its Land, stores it in the
    /// transfer state and replaces `out` with the validation-result document.
    qern::plugin2::iface::Status prepareTransfer(qern::plugin2::iface::HostTransfer* transfer,
                                                 qern::plugin2::iface::RecipientResolver* resolver,
                                                 const std::string& options,
                                                 std::string& out) override;
    qern::plugin2::iface::Status unsupportedThird(qern::plugin2::iface::HostTransfer* transfer,
                                                  const std::string& options,
                                                  std::string& out) override;

    qern::plugin2::iface::HostLogger* logger() const { return logger_; }

private:
    std::string empfaenger_;
    std::string empfaengerId_;
};

}  // namespace pelu2
