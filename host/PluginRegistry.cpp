/*
 * Appends each registration to a single list and answers it with the flag fixed at construction,
 * so refused calls are recorded too. The lookups read that list afterwards: backwards where the
 * latest entry wins, forwards where calling order counts.
 */
#include "host/PluginRegistry.h"

namespace qern::plugin2::host {

bool PluginRegistry::registerVersions(const std::string& product, const std::string& file,
                                      const std::string& interfaceVersion) {
    calls_.emplace_back(Versions{product, file, interfaceVersion, &interfaceVersion});
    return accept_;
}

bool PluginRegistry::registerFactory(int kind, const std::string& factoryName,
                                     const std::string& procedure, const std::string& text) {
    calls_.emplace_back(Factory{kind, factoryName, procedure, text});
    return accept_;
}

// The pointer leads into `calls_`: a later registration may move the elements and leave it
// dangling. The same holds for `factoryFor`, while `factories` hands out copies.
const PluginRegistry::Versions* PluginRegistry::versions() const {
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it) {
        if (const auto* versions = std::get_if<Versions>(&*it)) return versions;
    }
    return nullptr;
}

std::vector<PluginRegistry::Factory> PluginRegistry::factories() const {
    std::vector<Factory> result;
    for (const auto& call : calls_) {
        if (const auto* factory = std::get_if<Factory>(&call)) result.push_back(*factory);
    }
    return result;
}

const PluginRegistry::Factory* PluginRegistry::factoryFor(int kind) const {
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it) {
        const auto* factory = std::get_if<Factory>(&*it);
        if (factory && factory->kind == kind) return factory;
    }
    return nullptr;
}

}  // namespace qern::plugin2::host
