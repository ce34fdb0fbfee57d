#pragma once

#include "iface/Services.h"

#include <memory>
#include <string>

namespace qern::datenbereitstellung {

/// The procedure has no schemas: every question is answered in the negative.
class SchemaResolverService : public qern::plugin2::iface::ISchemaResolverService {
public:
    /// Keeps `logger` (never called) and takes ownership of `companion`.
    SchemaResolverService(qern::plugin2::iface::HostLogger* logger,
                          qern::plugin2::iface::ServiceCompanion* companion) noexcept
        : logger_(logger), companion_(companion) {}
    ~SchemaResolverService() override;

    /// The companion's own answer.
    bool isReady() override;
    qern::plugin2::iface::ServiceCompanion* companion() override { return companion_.get(); }
    qern::plugin2::iface::ServiceCompanion* ownedCompanion() override { return companion_.get(); }
    bool hasSchema(const std::string& datenart) override;
    bool hasSchemaFor(const std::string& datenartVersion) override;
    bool resolveSchema(std::string schemaName, const std::string& datenart,
                       const std::string& version, std::string& resolved) override;
    std::string schemaInfo() override;
    std::string schemaMessage() override;

    /// The logger given at construction; the service never calls it.
    qern::plugin2::iface::HostLogger* logger() const { return logger_; }

    SchemaResolverService(const SchemaResolverService&) = delete;
    SchemaResolverService& operator=(const SchemaResolverService&) = delete;

private:
    qern::plugin2::iface::HostLogger* logger_;
    std::unique_ptr<qern::plugin2::iface::ServiceCompanion> companion_;
};

}  // namespace qern::datenbereitstellung
