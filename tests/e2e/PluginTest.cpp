// Drives the built plugin file through the host's loader, as the host library does.

#include "host/Loggers.h"
#include "host/PluginLoader.h"
#include "host/PluginRegistry.h"
#include "host/ServiceCompanion.h"
#include "iface/PluginExports.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <fstream>
#include <iterator>
#endif

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace qern::plugin2::host {
namespace {

using namespace iface;

// Loads the built plugin, has its initialize entry fill a PluginRegistry, and checks what was
// registered, what the created services answer and which names the file exports. The fixture goes
// from a service kind to the name registered for it, and from that name to the entry in the
// library, so a factory can be had after initialization and not before. Services made this way are
// owned by the tests, which count companion destructions to check that ownership passes on. The
// export check at the end works without the fixture and reads the symbol names from the plugin
// file itself.
const char* const processingInfoFactory = "qern_plugin_get_processing_info_service";
const char* const dataProcessingFactory = "qern_plugin_get_kovarodataprocessing_service";
const char* const selectListFactory = "qern_plugin_get_selectlistservice_kovarodatenbereitstellung";
const char* const schemaResolverFactory =
    "qern_plugin_get_schema_resolver_service_datenbereitstellung";

// Google Test builds a new fixture object for each test, so each one gets its own PluginLibrary.
class PluginTest : public ::testing::Test {
protected:
    // As a member it outlives the locals of a test body, so services whose code lies in the plugin
    // are deleted before it is destroyed.
    PluginLibrary plugin_{QERN_PLUGIN_PATH};

    PluginRegistry initialized(bool accept = true) {
        PluginRegistry registry(accept);
        // Success is expected for a rejecting registry too. The check is an EXPECT because the
        // ASSERT macros need a function that returns void.
        EXPECT_TRUE(plugin_.entry<InitializeFunc>("qern_plugin2_initialize")(&registry));
        return registry;
    }

    // The factory of `kind` as the registry got it, looked up by its registered name.
    template <typename Factory>
    Factory factory(int kind) {
        // Kept in a local because the pointer from factoryFor is still used after the lookup.
        const auto registry = initialized();
        const auto* registered = registry.factoryFor(kind);
        // A thrown exception ends the test as failed, where going on would dereference null.
        if (!registered) throw std::runtime_error("no factory of kind " + std::to_string(kind));
        return plugin_.entry<Factory>(registered->name);
    }
};

TEST_F(PluginTest, RegistersVersionsAndFourFactoriesInOrder) {
    // The plugin must make the same five calls whether or not the registry accepts them: a refusal
    // neither stops it nor changes the order.
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "accepting registry" : "rejecting registry");
        const auto registry = initialized(accept);
        const auto& calls = registry.calls();
        // Fatal, since front() and the indexing up to calls[4] below rely on this size.
        ASSERT_EQ(calls.size(), 5u);
        // get_if gives null when the call is of another kind, so this also checks that the
        // versions come first.
        const auto* versions = std::get_if<PluginRegistry::Versions>(&calls.front());
        ASSERT_NE(versions, nullptr);
        EXPECT_EQ(versions->product, "23, 2, 6, 0");
        EXPECT_EQ(versions->file, "2015, 11, 8, 0");
        EXPECT_EQ(versions->interfaceVersion, "22.0.0.0");
        const struct {
            int kind;
            const char* name;
        } factories[] = {
            {4, processingInfoFactory},
            {2, dataProcessingFactory},
            {1, selectListFactory},
            {7, schemaResolverFactory},
        };
        for (std::size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(factories[i].name);
            // The versions take index 0, so i = 0 reads calls[1] and i = 3 reads calls[4].
            const auto* factory = std::get_if<PluginRegistry::Factory>(&calls[i + 1]);
            ASSERT_NE(factory, nullptr);
            EXPECT_EQ(factory->kind, factories[i].kind);
            EXPECT_EQ(factory->name, factories[i].name);
            EXPECT_EQ(factory->procedure, "KovaroDatenbereitstellung");
            EXPECT_EQ(factory->text, "");
            // The registered name must also resolve in the library, or a host could not reach the
            // factory.
            EXPECT_TRUE(plugin_.has(factory->name));
        }
    }
}

TEST_F(PluginTest, TheInterfaceVersionIsOneObjectForTheWholeProcess) {
    const auto first = initialized();
    const auto second = initialized();
    const std::string* object = first.versions()->interfaceVersionObject;
    // Compares addresses, not text: two initializations with separate registries must hand over
    // the very same string object.
    EXPECT_EQ(object, second.versions()->interfaceVersionObject);
    EXPECT_EQ(*object, "22.0.0.0");
}

TEST_F(PluginTest, GetTypesAppendsTwoBehindWhatTheListHeld) {
    // The list starts filled so that clearing or overwriting it would show.
    std::vector<int> types = {7, 1};
    plugin_.entry<GetTypesFunc>("qern_plugin_get_types")(types);
    EXPECT_EQ(types, (std::vector<int>{7, 1, 2}));
}

TEST_F(PluginTest, VersionQueriesWriteTheirBytesAndAZero) {
    const struct {
        const char* entry;
        const char* text;
    } cases[] = {
        {"getQernSharedLibFileversion", "2015, 11, 8, 0"},
        {"getQernSharedLibProductversion", "23, 2, 6, 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        char buffer[32];
        // The filler makes both a missing terminator and a write past it visible. For "23, 2, 6,
        // 0", 11 characters long, buffer[11] must be zero and buffer[12] still 'x'.
        std::memset(buffer, 'x', sizeof buffer);
        const std::size_t length = std::strlen(c.text);
        EXPECT_EQ(plugin_.entry<VersionFunc>(c.entry)(buffer), buffer);
        // The explicit length keeps the comparison inside the buffer even if no zero was written.
        EXPECT_EQ(std::string(buffer, length), c.text);
        EXPECT_EQ(buffer[length], '\0');
        EXPECT_EQ(buffer[length + 1], 'x');
    }
}

TEST_F(PluginTest, ProcessingInfoGivesTheTenPropertiesAndReplacesTheOutput) {
    int destroyed = 0;
    RecordingLogger logger;
    // The logger is declared before the service and so outlives it. The companion is handed over
    // as a raw pointer and deleted through the service, as the count at the end shows.
    std::unique_ptr<IProcessingInfoService> service(factory<ProcessingInfoFactory>(
        serviceKind::processingInfo)(&logger, new ServiceCompanion(&destroyed)));
    EXPECT_TRUE(service->isReady());
    std::string out = "previous content";
    ASSERT_TRUE(service->getProcessingInfo(out));
    // One 1C byte opens the text, and each property adds 1D, name, 1D, value, 1D, 1C. Neighbouring
    // records thus share a single 1C, and the text ends with one. The order of the properties
    // counts, as the whole string is compared.
    std::string want = "\x1C";
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"allowAuthenticatedOfflineTransmission", "true"},
             {"allowAuthenticatedTransmission", "true"},
             {"allowNonAuthenticatedTransmission", "true"},
             {"allowPartialAuthenticatedOfflineTransmission", "true"},
             {"allowPartialAuthenticatedTransmission", "true"},
             {"allowPrinting", "false"},
             {"allowPruefeHinweise", "true"},
             {"allowQernCheckXml", "false"},
             {"isBetaVersion", "false"},
             {"verfahren", "KovaroDatenbereitstellung"},
         }) {
        want.append("\x1D").append(name).append("\x1D").append(value).append("\x1D\x1C");
    }
    EXPECT_EQ(out, want);
    EXPECT_TRUE(logger.entries().empty());
    // Deleted by hand here so that the companion's count can be checked while the test still runs.
    service.reset();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(PluginTest, SchemaResolverAndSelectListGiveTheirFixedAnswers) {
    int destroyed = 0;
    RecordingLogger logger;
    {
        // Both companions in this test are built with false, yet the resolver must report not
        // ready and the select list ready.
        auto* companion = new ServiceCompanion(&destroyed, false);
        std::unique_ptr<ISchemaResolverService> resolver(
            factory<SchemaResolverFactory>(serviceKind::schemaResolver)(&logger, companion));
        EXPECT_FALSE(resolver->isReady());
        EXPECT_EQ(resolver->companion(), companion);
        EXPECT_FALSE(resolver->hasSchema("x"));
        std::string resolved;
        EXPECT_FALSE(resolver->resolveSchema("s", "a", "b", resolved));
        EXPECT_EQ(resolver->schemaInfo(), "-");
        // The byte FC is the u umlaut in ISO 8859-1; UTF-8 would need two bytes, so the message is
        // expected in a single-byte encoding.
        EXPECT_EQ(resolver->schemaMessage(),
                  "Es liegen keine Schemadaten f\xFC"
                  "r diese DatenartVersion vor.");
    }
    EXPECT_EQ(destroyed, 1);
    {
        auto* companion = new ServiceCompanion(&destroyed, false);
        std::unique_ptr<ISelectListService> lists(
            factory<SelectListFactory>(serviceKind::selectList)(&logger, companion));
        EXPECT_TRUE(lists->isReady());
        EXPECT_EQ(lists->ownedCompanion(), companion);
        std::vector<std::string> entries;
        EXPECT_EQ(lists->selectList("any", entries), 610001008);
        EXPECT_TRUE(entries.empty());
    }
    // The counter runs on from the first block: 1 after the resolver, 2 after the select list, so
    // each service destroys its companion exactly once.
    EXPECT_EQ(destroyed, 2);
    EXPECT_TRUE(logger.entries().empty());
}

#ifdef _WIN32
// The names in a DLL's export directory, read from its file as the loader reads them.
// Throws where the file is not an image with an export directory inside it.
std::set<std::string> exportedNames(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Each read of a header or table goes through this bounds check. The offset is tested first so
    // that the subtraction cannot wrap: in a file of 100 bytes, offset 90 with size 20 throws
    // because only 10 bytes remain.
    const auto at = [&](std::size_t offset, std::size_t size) {
        if (offset > image.size() || size > image.size() - offset)
            throw std::runtime_error("out of the file at " + std::to_string(offset));
        return image.data() + offset;
    };
    IMAGE_DOS_HEADER dos{};
    // Copied rather than cast, since the bytes in the string need not be aligned for the
    // structure.
    std::memcpy(&dos, at(0, sizeof dos), sizeof dos);
    IMAGE_NT_HEADERS32 nt{};
    std::memcpy(&nt, at(static_cast<std::size_t>(dos.e_lfanew), sizeof nt), sizeof nt);
    if (nt.Signature != IMAGE_NT_SIGNATURE) throw std::runtime_error("no PE signature");
    // The section table follows the optional header, whose length the file header states, so that
    // value is used and not a sizeof.
    const std::size_t sectionsAt = static_cast<std::size_t>(dos.e_lfanew) + sizeof(DWORD) +
                                   sizeof(IMAGE_FILE_HEADER) + nt.FileHeader.SizeOfOptionalHeader;
    std::vector<IMAGE_SECTION_HEADER> sections(nt.FileHeader.NumberOfSections);
    std::memcpy(sections.data(), at(sectionsAt, sections.size() * sizeof(IMAGE_SECTION_HEADER)),
                sections.size() * sizeof(IMAGE_SECTION_HEADER));
    // Where an address of the loaded image lies in the file.
    const auto fileOffset = [&](DWORD rva) -> std::size_t {
        for (const auto& section : sections) {
            if (rva >= section.VirtualAddress &&
                rva < section.VirtualAddress + section.SizeOfRawData)
                return rva - section.VirtualAddress + section.PointerToRawData;
        }
        throw std::runtime_error("address " + std::to_string(rva) + " in no section");
    };
    const IMAGE_DATA_DIRECTORY& directory =
        nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    // Must come before the lookup, as an absent directory has no address to translate.
    if (directory.Size == 0) return {};
    IMAGE_EXPORT_DIRECTORY exports{};
    std::memcpy(&exports, at(fileOffset(directory.VirtualAddress), sizeof exports), sizeof exports);
    std::vector<DWORD> names(exports.NumberOfNames);
    // This table holds addresses of the names, not the names, so each entry is translated once
    // more below.
    std::memcpy(names.data(), at(fileOffset(exports.AddressOfNames), names.size() * sizeof(DWORD)),
                names.size() * sizeof(DWORD));
    std::set<std::string> symbols;
    for (const DWORD name : names) {
        const std::size_t offset = fileOffset(name);
        const std::size_t end = image.find('\0', offset);
        if (end == std::string::npos) throw std::runtime_error("a name runs off the file");
        symbols.insert(image.substr(offset, end - offset));
    }
    // An export only by number would have no name to check.
    if (exports.NumberOfFunctions != exports.NumberOfNames)
        symbols.insert("(" + std::to_string(exports.NumberOfFunctions - exports.NumberOfNames) +
                       " exported without a name)");
    return symbols;
}
#else
// The names in a shared library's dynamic symbol table that it defines.
std::set<std::string> exportedNames(const std::string& path) {
    // The posix format puts the symbol name first on each line, which is why the text is cut at
    // the first space.
    const std::string command = "nm -D --defined-only --format=posix '" + path + "'";
    // pclose runs on every way out. The exit status of nm is not looked at; if nm cannot run, the
    // set stays empty and the comparison in the test fails.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) throw std::runtime_error("cannot run " + command);
    std::set<std::string> symbols;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe.get())) {
        const std::string text = line;
        symbols.insert(text.substr(0, text.find(' ')));
    }
    return symbols;
}
#endif

TEST(PluginSymbolsTest, OnlyTheEightEntryPointsAreExported) {
    const std::set<std::string> symbols = exportedNames(QERN_PLUGIN_PATH);
    const std::set<std::string> want = {
        "qern_plugin2_initialize",     processingInfoFactory,
        dataProcessingFactory,         selectListFactory,
        schemaResolverFactory,         "qern_plugin_get_types",
        "getQernSharedLibFileversion", "getQernSharedLibProductversion",
    };
    // Comparing whole sets catches a missing entry point as well as an extra symbol that leaked
    // out of the library.
    EXPECT_EQ(symbols, want);
}

}  // namespace
}  // namespace qern::plugin2::host
