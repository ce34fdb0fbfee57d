// A plugin that breaks its contract in the one way its build chooses and otherwise answers
// like a plain one, with no recipient in any payload. The host must survive each fault:
//   QERN_FAKE_NULL_SERVICES        every factory returns no service
//   QERN_FAKE_INITIALIZE_THROWS    qern_plugin2_initialize throws an int
//   QERN_FAKE_READ_THROWS          readNutzdaten throws an int

#include "iface/PluginExports.h"

#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
// extern "C" keeps the names unmangled, so that they can be looked up by the plain strings
// registered below. A Windows DLL exports just what is marked; elsewhere the attribute keeps a
// symbol visible even in a build that hides symbols by default.
#define FAKE_EXPORT extern "C" __declspec(dllexport)
#else
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

using namespace qern::plugin2::iface;

namespace {

const std::string kProcedure = "KovaroDatenbereitstellung";

// Puts the companion handling that the interfaces have in common in one place; a concrete fake
// inherits the constructor and adds its own answers. The service owns the companion it is given
// and deletes it with itself, so the pointer that both getters return must not outlive the
// service.
template <typename Interface>
class FakeService : public Interface {
public:
    explicit FakeService(ServiceCompanion* companion) : companion_(companion) {}
    ~FakeService() override { delete companion_; }
    bool isReady() override { return true; }
    ServiceCompanion* companion() override { return companion_; }
    ServiceCompanion* ownedCompanion() override { return companion_; }

private:
    ServiceCompanion* companion_;
};

class FakeProcessingInfo : public FakeService<IProcessingInfoService> {
public:
    using FakeService::FakeService;
    bool getProcessingInfo(std::string& out) override {
        // One entry, its name and value set off by 0x1D and the whole enclosed in 0x1C; the host's
        // info prints it as "property: verfahren=KovaroDatenbereitstellung". A hex escape takes in
        // every hex digit after it, so a name beginning with a to f would need a split literal.
        out = "\x1C\x1Dverfahren\x1D" + kProcedure + "\x1D\x1C";
        return true;
    }
};

class FakeDataProcessing : public FakeService<IKovaroDataProcessingService> {
public:
    using FakeService::FakeService;
    Status readNutzdaten(HostTransfer*, const std::string&) override {
#ifdef QERN_FAKE_READ_THROWS
        // An int is no std::exception, so a handler for that type alone would let it through; the
        // host needs a catch-all to name the entry point.
        throw 42;
#else
        return status::recipientMissing;
#endif
    }
    Status unsupportedFirst(HostTransfer*, std::string&) override {
        return status::notProvided;
    }
    Status unsupportedSecond(HostTransfer*) override {
        return status::notProvided;
    }
    Status prepareTransfer(HostTransfer*, RecipientResolver*, const std::string&,
                           std::string&) override {
        return status::noRecipientData;
    }
    Status unsupportedThird(HostTransfer*, const std::string&, std::string&) override {
        return status::notProvided;
    }
};

class FakeSelectList : public FakeService<ISelectListService> {
public:
    using FakeService::FakeService;
    Status selectList(const std::string&, std::vector<std::string>&) override {
        return status::noSelectList;
    }
};

class FakeSchemaResolver : public FakeService<ISchemaResolverService> {
public:
    using FakeService::FakeService;
    bool hasSchema(const std::string&) override { return false; }
    bool hasSchemaFor(const std::string&) override { return false; }
    bool resolveSchema(std::string, const std::string&, const std::string&, std::string&) override {
        return false;
    }
    std::string schemaInfo() override { return std::string(); }
    std::string schemaMessage() override { return std::string(); }
};

// Takes over the companion in either build: the service deletes it later, or it is deleted here,
// as without a service nobody else would.
template <typename Service>
Service* make(ServiceCompanion* companion) {
#ifdef QERN_FAKE_NULL_SERVICES
    delete companion;
    return nullptr;
#else
    return new Service(companion);
#endif
}

}  // namespace

FAKE_EXPORT bool qern_plugin2_initialize(PluginRegistry* registry) {
#ifdef QERN_FAKE_INITIALIZE_THROWS
    (void)registry;
    // Thrown before anything is registered, so the host has neither versions nor factories to
    // print.
    throw 42;
#else
    const std::string none;
    registry->registerVersions("1, 0, 0, 0", "1, 0, 0, 0", "22.0.0.0");
    // The strings must match the exported functions below letter for letter; the compiler doesn't
    // tie the two together, so a rename on one side still builds. The order of the calls shows as
    // well: info lists the factories as 4, 2, 1, 7.
    registry->registerFactory(serviceKind::processingInfo,
                              "qern_plugin_get_processing_info_service", kProcedure, none);
    registry->registerFactory(serviceKind::dataProcessing,
                              "qern_plugin_get_kovarodataprocessing_service", kProcedure, none);
    registry->registerFactory(serviceKind::selectList,
                              "qern_plugin_get_selectlistservice_kovarodatenbereitstellung",
                              kProcedure, none);
    registry->registerFactory(serviceKind::schemaResolver,
                              "qern_plugin_get_schema_resolver_service_datenbereitstellung",
                              kProcedure, none);
    return true;
#endif
}

FAKE_EXPORT IProcessingInfoService* qern_plugin_get_processing_info_service(
    HostLogger*, ServiceCompanion* companion) {
    return make<FakeProcessingInfo>(companion);
}

FAKE_EXPORT IKovaroDataProcessingService* qern_plugin_get_kovarodataprocessing_service(
    HostLogger*, ServiceCompanion* companion) {
    return make<FakeDataProcessing>(companion);
}

FAKE_EXPORT ISelectListService* qern_plugin_get_selectlistservice_kovarodatenbereitstellung(
    HostLogger*, ServiceCompanion* companion) {
    return make<FakeSelectList>(companion);
}

FAKE_EXPORT ISchemaResolverService* qern_plugin_get_schema_resolver_service_datenbereitstellung(
    HostLogger*, ServiceCompanion* companion) {
    return make<FakeSchemaResolver>(companion);
}

FAKE_EXPORT void qern_plugin_get_types(std::vector<int>& types) {
    // Appends to the caller's list; info shows it as "plugin types: 2".
    types.push_back(2);
}

FAKE_EXPORT char* getQernSharedLibFileversion(char* buffer) {
    // The caller must provide at least 11 bytes, ten characters and the terminating NUL; strcpy
    // returns the buffer it was given.
    return std::strcpy(buffer, "1, 0, 0, 0");
}

FAKE_EXPORT char* getQernSharedLibProductversion(char* buffer) {
    return std::strcpy(buffer, "1, 0, 0, 0");
}
