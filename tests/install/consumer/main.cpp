// Loads the installed plugin through the installed interface library and prints its
// processing info, one property a line.
#include "iface/PluginExports.h"

#include <dlfcn.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

class Registry : public qern::plugin2::iface::PluginRegistry {
public:
    bool registerVersions(const std::string&, const std::string&, const std::string&) override {
        return true;
    }
    bool registerFactory(int kind, const std::string& name, const std::string&,
                         const std::string&) override {
        if (kind == qern::plugin2::iface::serviceKind::processingInfo) infoFactory = name;
        return true;
    }
    std::string infoFactory;
};

class Companion : public qern::plugin2::iface::ServiceCompanion {
public:
    bool isReady() const override { return true; }
};

}  // namespace

int main() {
    void* plugin = dlopen(PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL);
    if (!plugin) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    using namespace qern::plugin2::iface;
    Registry registry;
    reinterpret_cast<InitializeFunc>(dlsym(plugin, "qern_plugin2_initialize"))(&registry);
    auto factory =
        reinterpret_cast<ProcessingInfoFactory>(dlsym(plugin, registry.infoFactory.c_str()));
    if (!factory) return 1;
    std::unique_ptr<IProcessingInfoService> service(factory(nullptr, new Companion));
    std::string info;
    service->getProcessingInfo(info);
    for (const char c : info)
        std::putchar(c == '\x1C' ? '\n' : c == '\x1D' ? ' ' : c);
    service.reset();
    dlclose(plugin);
    return 0;
}
