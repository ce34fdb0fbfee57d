#pragma once

#include "iface/HostObjects.h"

#include <array>
#include <map>
#include <string>

namespace qern::plugin2::host {

/// Integer settings given to the host, e.g. on its command line.
class HostSettings : public iface::HostSettings {
public:
    /// The keys the plugin asks for: the limits of its validation-result document. The
    /// host holds other settings too, so another key is no error.
    static constexpr std::array<const char*, 2> pluginKeys{"validieren.fehler_max",
                                                           "validieren.hinweise_max"};
    static bool isPluginKey(const std::string& key);

    /// Status of a setting the host does not have.
    static constexpr int notSet = 1;

    void set(const std::string& key, int value) { values_[key] = value; }
    int getIntSetting(const std::string& key, int& value) const override;

private:
    std::map<std::string, int> values_;
};

/// A fixed answer to whether hints are wanted.
class HintPolicy : public iface::HintPolicy {
public:
    explicit HintPolicy(bool wanted = true) : wanted_(wanted) {}
    bool hintsWanted() const override { return wanted_; }

private:
    bool wanted_;
};

/// Makes `getFactoryFuncById(1)` hand out `settings` and `(5)` hand out `policy` for
/// every transfer state, for as long as the object lives; null leaves an id unset.
class HostFactoryFuncs {
public:
    HostFactoryFuncs(HostSettings* settings, HintPolicy* policy);
    ~HostFactoryFuncs();
    HostFactoryFuncs(const HostFactoryFuncs&) = delete;
    HostFactoryFuncs& operator=(const HostFactoryFuncs&) = delete;
};

}  // namespace qern::plugin2::host
