#include "iface/HostObjects.h"
#include "iface/Services.h"

// The out-of-line destructors are the interfaces' key functions: vtables and type
// information live here once, so a dynamic_cast in the plugin sees the host's types.
namespace qern::plugin2::iface {

PluginRegistry::~PluginRegistry() = default;
HostLogger::~HostLogger() = default;
ServiceCompanion::~ServiceCompanion() = default;
TransferState::~TransferState() = default;
HostTransfer::~HostTransfer() = default;
RecipientResolver::~RecipientResolver() = default;
HostSettings::~HostSettings() = default;
HintPolicy::~HintPolicy() = default;

IService::~IService() = default;
IRegexPluginService::~IRegexPluginService() = default;
IProcessingInfoService::~IProcessingInfoService() = default;
ISchemaResolverService::~ISchemaResolverService() = default;
ISelectListService::~ISelectListService() = default;
INutzdaten::~INutzdaten() = default;
IKovaroDataProcessingService::~IKovaroDataProcessingService() = default;

}  // namespace qern::plugin2::iface
