#include "host/PluginRegistry.h"

namespace qern::plugin2::host {

bool PluginRegistry::registerVersions(const std::string& product, const std::string& file,
                                      const std::string& interfaceVersion) {
    Call call;
    call.isVersions = true;
    call.versions = {product, file, interfaceVersion, &interfaceVersion};
    calls_.push_back(std::move(call));
    return accept_;
}

bool PluginRegistry::registerFactory(int kind, const std::string& factoryName,
                                     const std::string& procedure, const std::string& text) {
    Call call;
    call.factory = {kind, factoryName, procedure, text};
    calls_.push_back(std::move(call));
    return accept_;
}

const PluginRegistry::Versions* PluginRegistry::versions() const {
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it) {
        if (it->isVersions) return &it->versions;
    }
    return nullptr;
}

std::vector<PluginRegistry::Factory> PluginRegistry::factories() const {
    std::vector<Factory> result;
    for (const auto& call : calls_) {
        if (!call.isVersions) result.push_back(call.factory);
    }
    return result;
}

const PluginRegistry::Factory* PluginRegistry::factoryFor(int kind) const {
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it) {
        if (!it->isVersions && it->factory.kind == kind) return &it->factory;
    }
    return nullptr;
}

}  // namespace qern::plugin2::host
