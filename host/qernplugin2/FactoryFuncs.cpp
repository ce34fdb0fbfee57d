/*
 * Keeps one process-wide table of eight function pointers, null until set; setting an id of 8 or
 * more is ignored, and looking one up gives null.
 */
#include "host/qernplugin2/FactoryFuncs.h"

#include <array>

namespace {

std::array<qern::plugin2::iface::FactoryFunc, 8>& table() {
    static std::array<qern::plugin2::iface::FactoryFunc, 8> funcs{};
    return funcs;
}

}  // namespace

namespace qern::plugin2::host {

void setFactoryFunc(unsigned id, iface::FactoryFunc func) {
    if (id < table().size()) table()[id] = func;
}

}  // namespace qern::plugin2::host

extern "C" qern::plugin2::iface::FactoryFunc getFactoryFuncById(unsigned id) {
    return id < table().size() ? table()[id] : nullptr;
}
