#pragma once

#include "iface/Services.h"

#include <map>
#include <memory>
#include <string>

namespace pelu2 {

/// The fixed table of what the procedure allows, handed to the host in separator form.
class ProcessingInfoService : public qern::plugin2::iface::IProcessingInfoService {
public:
    /// Takes ownership of `companion`.
    explicit ProcessingInfoService(qern::plugin2::iface::ServiceCompanion* companion);
    ~ProcessingInfoService() override;

    /// A service with the complete property table, as the host's factory hands it out. The
    /// companion is owned from the call on: should the table not be filled, it is destroyed
    /// with the half-made service and the failure passes to the caller.
    static ProcessingInfoService* create(qern::plugin2::iface::ServiceCompanion* companion);

    bool isReady() override { return true; }
    qern::plugin2::iface::ServiceCompanion* companion() override { return companion_.get(); }
    qern::plugin2::iface::ServiceCompanion* ownedCompanion() override { return companion_.get(); }
    bool getProcessingInfo(std::string& out) override;

    /// Inserts or overwrites a property; "isBetaVersion" is fixed and never changes.
    void setProperty(const std::string& name, const std::string& value);

    ProcessingInfoService(const ProcessingInfoService&) = delete;
    ProcessingInfoService& operator=(const ProcessingInfoService&) = delete;

private:
    explicit ProcessingInfoService(
        std::unique_ptr<qern::plugin2::iface::ServiceCompanion> companion);

    // Members die in reverse order: the companion goes before the table.
    std::map<std::string, std::string> properties_;
    std::unique_ptr<qern::plugin2::iface::ServiceCompanion> companion_;
};

}  // namespace pelu2
