#pragma once

#include "iface/Api.h"
#include "iface/HostObjects.h"
#include "iface/Status.h"

#include <string>
#include <vector>

namespace qern::plugin2::iface {

// The operations stand in the order the host's binary expects in the vtables.

class QERN_PLUGIN2_API IService {
public:
    virtual ~IService();
    virtual bool isReady() = 0;
};

class QERN_PLUGIN2_API IRegexPluginService : public IService {
public:
    ~IRegexPluginService() override;
    virtual ServiceCompanion* companion() = 0;
    virtual ServiceCompanion* ownedCompanion() = 0;
};

class QERN_PLUGIN2_API IProcessingInfoService : public IRegexPluginService {
public:
    ~IProcessingInfoService() override;
    /// Replaces `out` with the procedure's properties in separator form.
    virtual bool getProcessingInfo(std::string& out) = 0;
};

class QERN_PLUGIN2_API ISchemaResolverService : public IRegexPluginService {
public:
    ~ISchemaResolverService() override;
    virtual bool hasSchema(const std::string& datenart) = 0;
    virtual bool hasSchemaFor(const std::string& datenartVersion) = 0;
    virtual bool resolveSchema(std::string schemaName, const std::string& datenart,
                               const std::string& version, std::string& resolved) = 0;
    /// A fresh text on every call; the caller owns it.
    virtual std::string schemaInfo() = 0;
    /// A fresh text on every call; the caller owns it.
    virtual std::string schemaMessage() = 0;
};

class QERN_PLUGIN2_API ISelectListService : public IRegexPluginService {
public:
    ~ISelectListService() override;
    virtual Status selectList(const std::string& listName, std::vector<std::string>& entries) = 0;
};

/// Recipient data that the plugin hands to the host; the host owns it once handed over.
class QERN_PLUGIN2_API INutzdaten {
public:
    virtual ~INutzdaten();
    virtual void logTo(HostLogger& logger) const = 0;
};

class QERN_PLUGIN2_API IKovaroDataProcessingService : public IRegexPluginService {
public:
    ~IKovaroDataProcessingService() override;
    virtual Status readNutzdaten(HostTransfer* transfer, const std::string& options) = 0;
    virtual Status unsupportedFirst(HostTransfer* transfer, std::string& out) = 0;
    virtual Status unsupportedSecond(HostTransfer* transfer) = 0;
    virtual Status prepareTransfer(HostTransfer* transfer, RecipientResolver* resolver,
                                   const std::string& options, std::string& out) = 0;
    virtual Status unsupportedThird(HostTransfer* transfer, const std::string& options,
                                    std::string& out) = 0;
};

}  // namespace qern::plugin2::iface
