// Reads values by path through the installed core, then loads the installed plugin
// through the installed interface library and prints its processing info, one property a
// line. The installed headers are included as a consumer includes them, from the
// package's include folder.
#include <iface/PluginExports.h>
#include <util/xml/XmlReader.h>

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

// UTF-8 on the way in; values come back in ISO-8859-15, the core's default.
const std::string document =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Kovaro><Empfaenger id=\"F\">9198</Empfaenger>"
    "<Gruss>Gr\xC3\xBC\xC3\x9F"
    "e</Gruss></Kovaro>";

// Bytes outside ASCII as \xNN, so that the encoding shows.
void printValue(const char* path) {
    std::printf("%s: ", path);
    for (const char c : qern::util::xml::readXmlValue(document, path)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F)
            std::putchar(c);
        else
            std::printf("\\x%02x", byte);
    }
    std::putchar('\n');
}

}  // namespace

int main() {
    printValue("/Kovaro[1]/Empfaenger[1]");
    printValue("/Kovaro[1]/Empfaenger[1]/@id");
    printValue("/Kovaro[1]/Gruss[1]");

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
