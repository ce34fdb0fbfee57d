#pragma once

#include "iface/HostObjects.h"
#include "iface/Services.h"

#include <vector>

// The signatures of the eight functions a plugin exports, shared by plugin and host.
namespace qern::plugin2::iface {

using InitializeFunc = bool (*)(PluginRegistry* registry);
using ProcessingInfoFactory = IProcessingInfoService* (*)(HostLogger*, ServiceCompanion*);
using DataProcessingFactory = IKovaroDataProcessingService* (*)(HostLogger*, ServiceCompanion*);
using SelectListFactory = ISelectListService* (*)(HostLogger*, ServiceCompanion*);
using SchemaResolverFactory = ISchemaResolverService* (*)(HostLogger*, ServiceCompanion*);
using GetTypesFunc = void (*)(std::vector<int>& types);
/// Fills the caller's buffer without a length check (15 and 12 bytes are needed).
using VersionFunc = char* (*)(char* buffer);

/// Service kinds as the host numbers them.
namespace serviceKind {
inline constexpr int selectList = 1;
inline constexpr int dataProcessing = 2;
inline constexpr int processingInfo = 4;
inline constexpr int schemaResolver = 7;
}  // namespace serviceKind

}  // namespace qern::plugin2::iface
