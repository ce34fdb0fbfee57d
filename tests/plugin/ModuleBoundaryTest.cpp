// Exceptions that the plugin lets reach the host leave the plugin's module: the plugin file
// is opened as the host opens it, and its service is driven from this program. On 32-bit
// Windows this holds only while every module shares one runtime.

#include "host/HostTransfer.h"
#include "host/Loggers.h"
#include "host/PluginLoader.h"
#include "host/PluginRegistry.h"
#include "host/ServiceCompanion.h"
#include "iface/PluginExports.h"
#include "tests/util/ExpectThrow.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace qern::plugin2::host {
namespace {

using namespace iface;

// A transfer whose payload the host cannot give: its exception starts in this program and
// unwinds through the plugin's frames back here.
class UnreadableTransfer : public HostTransfer {
public:
    UnreadableTransfer() : HostTransfer("") {}
    const std::string& payload() const override { throw std::runtime_error("payload gone"); }
};

std::string payloadWith(const std::string& recipient) {
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\n"
           "<Kovaro xmlns=\"urn:k\"><DatenTeil><Nutzdatenblock><NutzdatenHeader>"
           "<Empfaenger id=\"F\">" +
           recipient + "</Empfaenger></NutzdatenHeader></Nutzdatenblock></DatenTeil></Kovaro>";
}

TEST(ModuleBoundaryTest, ExceptionsThatReachTheHostLeaveThePlugin) {
    const PluginLibrary plugin(QERN_PLUGIN_PATH);
    PluginRegistry registry;
    ASSERT_TRUE(plugin.entry<InitializeFunc>("qern_plugin2_initialize")(&registry));
    const auto factory =
        plugin.entry<DataProcessingFactory>(registry.factoryFor(serviceKind::dataProcessing)->name);
    int destroyed = 0;
    RecordingLogger logger;
    const std::unique_ptr<IKovaroDataProcessingService> service(
        factory(&logger, new ServiceCompanion(&destroyed)));

    // A recipient whose value ISO-8859-15 cannot hold fails while the plugin resolves it.
    HostTransfer unresolvable(payloadWith("28&#x2013;01"));
    // The host knows no type of the plugin's: it catches what the runtime has.
    QERN_EXPECT_THROW_MESSAGE(service->readNutzdaten(&unresolvable, ""), std::runtime_error,
                              testing::StartsWith("Fehler beim Aufl\xF6sen der XML-Daten von \""));
    EXPECT_EQ(unresolvable.nutzdaten(), nullptr);

    UnreadableTransfer unreadable;
    QERN_EXPECT_THROW_MESSAGE(service->readNutzdaten(&unreadable, ""), std::runtime_error,
                              "payload gone");

    // The service still works after both.
    HostTransfer readable(payloadWith("2801"));
    EXPECT_EQ(service->readNutzdaten(&readable, ""), 0);
    EXPECT_NE(readable.nutzdaten(), nullptr);
}

}  // namespace
}  // namespace qern::plugin2::host
