/*
 * Serves integer settings from a map and lends the settings and hint policy objects to the plugin
 * through two file-wide pointers, which the registered factory functions read at each call.
 */
#include "host/HostSettings.h"

#include "host/qernplugin2/FactoryFuncs.h"

#include <algorithm>

namespace qern::plugin2::host {

namespace {

// getFactoryFuncById hands out plain functions, so the objects behind them are globals.
HostSettings* currentSettings = nullptr;
HintPolicy* currentPolicy = nullptr;

iface::HostSettings* settingsFunc() {
    return currentSettings;
}
iface::HintPolicy* hintPolicyFunc(iface::TransferState*) {
    return currentPolicy;
}

}  // namespace

bool HostSettings::isPluginKey(const std::string& key) {
    return std::find(pluginKeys.begin(), pluginKeys.end(), key) != pluginKeys.end();
}

// Leaves `value` untouched when the key is missing, so a caller must check the status or preset a
// default.
int HostSettings::getIntSetting(const std::string& key, int& value) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return notSet;
    value = it->second;
    return 0;
}

// Keep one instance alive at a time: a second overwrites both pointers, and whichever goes first
// clears them for both.
HostFactoryFuncs::HostFactoryFuncs(HostSettings* settings, HintPolicy* policy) {
    currentSettings = settings;
    currentPolicy = policy;
    setFactoryFunc(iface::factoryId::settings,
                   settings ? reinterpret_cast<iface::FactoryFunc>(&settingsFunc) : nullptr);
    setFactoryFunc(iface::factoryId::hintPolicy,
                   policy ? reinterpret_cast<iface::FactoryFunc>(&hintPolicyFunc) : nullptr);
}

HostFactoryFuncs::~HostFactoryFuncs() {
    // Unregistered first, so a lookup by id stops before the pointers become null.
    setFactoryFunc(iface::factoryId::settings, nullptr);
    setFactoryFunc(iface::factoryId::hintPolicy, nullptr);
    currentSettings = nullptr;
    currentPolicy = nullptr;
}

}  // namespace qern::plugin2::host
