#pragma once

#include "iface/Api.h"
#include "iface/HostObjects.h"

namespace qern::plugin2::iface {

/// A host function of a type known only by its id; the caller converts it.
using FactoryFunc = void (*)();

namespace factoryId {
/// `HostSettings* ()`
inline constexpr unsigned settings = 1;
/// `HintPolicy* (TransferState*)`
inline constexpr unsigned hintPolicy = 5;
}  // namespace factoryId

using SettingsFunc = HostSettings* (*)();
using HintPolicyFunc = HintPolicy* (*)(TransferState*);

}  // namespace qern::plugin2::iface

/// The host function registered under `id`, or null when the host has not set it up.
extern "C" QERN_PLUGIN2_API qern::plugin2::iface::FactoryFunc getFactoryFuncById(unsigned id);
