/*
 * Gives the host its C entry points. The initialize call hands the registry the version texts and
 * the names of the service factories; a factory, called later, returns a new service that owns the
 * companion passed to it. The remaining functions report the plugin type and the version texts. No
 * state is kept between the calls.
 */
#include "iface/PluginExports.h"
#include "plugin/Export.h"
#include "plugin/MakeService.h"
#include "plugin/PluginConstants.h"
#include "plugin/ProcessingInfoService.h"
#include "plugin/SchemaResolverService.h"
#include "plugin/SelectEmptyListService.h"

#include <cstring>
#include <string>
#include <vector>

// The frame-only build (the Windows check without Xerces) has no XML layer, and so no
// data-processing service.
#ifndef QERN_FRAME_ONLY
#include "plugin/NdhProcessingService.h"
#endif

using namespace qern::plugin2::iface;

QERN_PLUGIN_EXPORT bool qern_plugin2_initialize(PluginRegistry* registry) {
    const std::string none;
    const std::string procedure = pelu2::procedureName;
    // The registry's answers are deliberately ignored: registration always succeeds.
    registry->registerVersions(pelu2::productVersion, pelu2::fileVersion,
                               pelu2::interfaceVersion());
    // Factories are registered by name as text, so the compiler does not notice when an exported
    // function below is renamed and its string here is not.
    registry->registerFactory(serviceKind::processingInfo,
                              "qern_plugin_get_processing_info_service", procedure, none);
    registry->registerFactory(serviceKind::dataProcessing,
                              "qern_plugin_get_kovarodataprocessing_service", procedure, none);
    registry->registerFactory(serviceKind::selectList,
                              "qern_plugin_get_selectlistservice_kovarodatenbereitstellung",
                              procedure, none);
    registry->registerFactory(serviceKind::schemaResolver,
                              "qern_plugin_get_schema_resolver_service_datenbereitstellung",
                              procedure, none);
    return true;
}

QERN_PLUGIN_EXPORT IProcessingInfoService* qern_plugin_get_processing_info_service(
    HostLogger*, ServiceCompanion* companion) {
    // Not built with makeService: this constructor takes no logger and fills a table that may
    // throw, so it would fail the nothrow assertion there.
    return pelu2::ProcessingInfoService::create(companion);
}

#ifndef QERN_FRAME_ONLY
QERN_PLUGIN_EXPORT IKovaroDataProcessingService* qern_plugin_get_kovarodataprocessing_service(
    HostLogger* logger, ServiceCompanion* companion) {
    return pelu2::makeService<pelu2::NdhProcessingService>(logger, companion);
}
#endif

QERN_PLUGIN_EXPORT ISelectListService* qern_plugin_get_selectlistservice_kovarodatenbereitstellung(
    HostLogger* logger, ServiceCompanion* companion) {
    return pelu2::makeService<pelu2::SelectEmptyListService>(logger, companion);
}

QERN_PLUGIN_EXPORT ISchemaResolverService*
qern_plugin_get_schema_resolver_service_datenbereitstellung(HostLogger* logger,
                                                            ServiceCompanion* companion) {
    return pelu2::makeService<qern::datenbereitstellung::SchemaResolverService>(logger, companion);
}

// Appends to the list; entries that are already in it stay.
QERN_PLUGIN_EXPORT void qern_plugin_get_types(std::vector<int>& types) {
    types.push_back(pelu2::pluginType);
}

// The caller guarantees the room; the host's contract has no length to check against.
QERN_PLUGIN_EXPORT char* getQernSharedLibFileversion(char* buffer) {
    // Copies 14 characters and the terminating null, so the buffer needs at least 15 bytes. The
    // result is the buffer itself.
    return std::strcpy(buffer, pelu2::fileVersion);
}

// Works like the function above, but needs only 12 bytes: 11 characters and the null.
QERN_PLUGIN_EXPORT char* getQernSharedLibProductversion(char* buffer) {
    return std::strcpy(buffer, pelu2::productVersion);
}
