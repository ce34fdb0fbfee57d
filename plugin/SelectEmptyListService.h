#pragma once

#include "iface/Services.h"

#include <memory>
#include <string>
#include <vector>

namespace pelu2 {

/// The procedure has no select lists.
class SelectEmptyListService : public qern::plugin2::iface::ISelectListService {
public:
    /// Keeps `logger` (never called) and takes ownership of `companion`.
    SelectEmptyListService(qern::plugin2::iface::HostLogger* logger,
                           qern::plugin2::iface::ServiceCompanion* companion) noexcept
        : logger_(logger), companion_(companion) {}
    ~SelectEmptyListService() override;

    bool isReady() override { return true; }
    qern::plugin2::iface::ServiceCompanion* companion() override { return companion_.get(); }
    qern::plugin2::iface::ServiceCompanion* ownedCompanion() override { return companion_.get(); }
    /// Always 610001008; `entries` is left as it is.
    qern::plugin2::iface::Status selectList(const std::string& listName,
                                            std::vector<std::string>& entries) override;

    /// The logger given at construction; the service never calls it.
    qern::plugin2::iface::HostLogger* logger() const { return logger_; }

    SelectEmptyListService(const SelectEmptyListService&) = delete;
    SelectEmptyListService& operator=(const SelectEmptyListService&) = delete;

private:
    qern::plugin2::iface::HostLogger* logger_;
    std::unique_ptr<qern::plugin2::iface::ServiceCompanion> companion_;
};

}  // namespace pelu2
