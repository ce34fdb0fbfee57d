#pragma once

#include "iface/HostObjects.h"

#include <string>
#include <variant>
#include <vector>

namespace qern::plugin2::host {

/// Records every registration call in order; answers what `accept` says.
class PluginRegistry : public iface::PluginRegistry {
public:
    struct Versions {
        std::string product;
        std::string file;
        std::string interfaceVersion;
        /// Where the interface-version reference pointed: the plugin promises it stays valid.
        const std::string* interfaceVersionObject = nullptr;
    };
    struct Factory {
        int kind = 0;
        std::string name;
        std::string procedure;
        std::string text;
    };
    /// One entry per call, in calling order.
    using Call = std::variant<Versions, Factory>;

    explicit PluginRegistry(bool accept = true) : accept_(accept) {}

    bool registerVersions(const std::string& product, const std::string& file,
                          const std::string& interfaceVersion) override;
    bool registerFactory(int kind, const std::string& factoryName, const std::string& procedure,
                         const std::string& text) override;

    const std::vector<Call>& calls() const { return calls_; }
    /// The last versions registered, or null before any.
    const Versions* versions() const;
    /// The factories in registration order.
    std::vector<Factory> factories() const;
    /// The factory last registered for `kind`, or null.
    const Factory* factoryFor(int kind) const;

private:
    bool accept_;
    std::vector<Call> calls_;
};

}  // namespace qern::plugin2::host
