#pragma once

#include "iface/Api.h"
#include "iface/FactoryFunc.h"

namespace qern::plugin2::host {

/// Sets up the function that `getFactoryFuncById(id)` hands out; null removes it.
/// Only the host calls this; plugins see the functions through `getFactoryFuncById`.
QERN_PLUGIN2_API void setFactoryFunc(unsigned id, iface::FactoryFunc func);

}  // namespace qern::plugin2::host
