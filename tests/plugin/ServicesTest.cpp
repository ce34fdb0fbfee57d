/*
 * Exercises the plugin's three small services directly, without loading the plugin file. Each
 * service gets a ServiceCompanion on the heap and takes ownership of it, so the tests never delete
 * one themselves. The host's logger and companion serve as probes: they show what a service logs,
 * whether it passes on readiness, and when it destroys what it owns.
 */
#include "host/Loggers.h"
#include "host/ServiceCompanion.h"
#include "plugin/ProcessingInfoService.h"
#include "plugin/SchemaResolverService.h"
#include "plugin/SelectEmptyListService.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pelu2 {
namespace {

using qern::plugin2::host::RecordingLogger;
using qern::plugin2::host::ServiceCompanion;

// Kept as separate strings so that a name starting with a hex digit, such as "allow...", can't run
// into the escape.
const std::string FS = "\x1C", GS = "\x1D";

// One pair as the service writes it. The FS that opens the whole text is not part of it, so the
// expectations put it in front once.
std::string pairText(const std::string& name, const std::string& value) {
    return GS + name + GS + value + GS + FS;
}

// The attempt to change the name is ignored without an exception. Only the exact name is
// protected: "isBetaVersionX" is stored like any other. "allowPruefeHinweise" appears without
// being set, as a default.
TEST(ProcessingInfoServiceTest, IsBetaVersionCannotBeChanged) {
    ProcessingInfoService service(new ServiceCompanion);
    service.setProperty("isBetaVersion", "true");
    service.setProperty("isBetaVersionX", "true");
    std::string out;
    ASSERT_TRUE(service.getProcessingInfo(out));
    EXPECT_EQ(out, FS + pairText("allowPruefeHinweise", "true") +
                       pairText("isBetaVersion", "false") + pairText("isBetaVersionX", "true"));
}

TEST(ProcessingInfoServiceTest, SettingANameAgainOverwritesIt) {
    ProcessingInfoService service(new ServiceCompanion);
    service.setProperty("allowPruefeHinweise", "false");
    service.setProperty("Z", "1");
    service.setProperty("Z", "2");
    // The old content must be gone afterwards: the call replaces the string and doesn't append to
    // it.
    std::string out = "left over";
    ASSERT_TRUE(service.getProcessingInfo(out));
    // Byte order: upper case sorts before lower case.
    EXPECT_EQ(out, FS + pairText("Z", "2") + pairText("allowPruefeHinweise", "false") +
                       pairText("isBetaVersion", "false"));
}

TEST(ServiceCompanionTest, EachServiceDestroysItsCompanionOnce) {
    // Each companion adds to this one counter when it is destroyed, so it has to read 1, 2 and 3
    // in turn. A leaked companion would leave it behind, and a second deletion would push it
    // ahead.
    int destroyed = 0;
    delete ProcessingInfoService::create(new ServiceCompanion(&destroyed));
    EXPECT_EQ(destroyed, 1);
    delete new SelectEmptyListService(nullptr, new ServiceCompanion(&destroyed));
    EXPECT_EQ(destroyed, 2);
    delete new qern::datenbereitstellung::SchemaResolverService(nullptr,
                                                                new ServiceCompanion(&destroyed));
    EXPECT_EQ(destroyed, 3);
}

TEST(SchemaResolverServiceTest, AnswersThatThereAreNoSchemas) {
    RecordingLogger logger;
    // A plain pointer for comparing only; the service owns the companion and outlives every use
    // here.
    auto* companion = new ServiceCompanion;
    qern::datenbereitstellung::SchemaResolverService service(&logger, companion);
    EXPECT_EQ(service.companion(), companion);
    EXPECT_EQ(service.ownedCompanion(), companion);
    EXPECT_EQ(service.logger(), &logger);
    EXPECT_FALSE(service.hasSchema("x"));
    EXPECT_FALSE(service.hasSchemaFor("x"));
    // A failed lookup leaves the caller's string as it was, which a cleared or overwritten value
    // would reveal.
    std::string resolved = "kept";
    EXPECT_FALSE(service.resolveSchema("schema", "a", "b", resolved));
    EXPECT_EQ(resolved, "kept");
    EXPECT_EQ(service.schemaInfo(), "-");
    EXPECT_EQ(service.schemaMessage(),
              "Es liegen keine Schemadaten f\xFC"
              "r diese DatenartVersion vor.");
    // Having no schema is an ordinary answer: the service neither logs it nor asks the user
    // anything.
    EXPECT_TRUE(logger.entries().empty());
    EXPECT_TRUE(logger.questions().empty());
}

TEST(SchemaResolverServiceTest, IsReadyPassesTheCompanionsAnswerOn) {
    for (const bool ready : {true, false}) {
        qern::datenbereitstellung::SchemaResolverService service(
            nullptr, new ServiceCompanion(nullptr, ready));
        EXPECT_EQ(service.isReady(), ready);
    }
}

TEST(SelectEmptyListServiceTest, HasNoListWhateverItIsAsked) {
    for (const bool ready : {true, false}) {
        SelectEmptyListService service(nullptr, new ServiceCompanion(nullptr, ready));
        // Ready even when the companion says it isn't, unlike SchemaResolverService, which passes
        // the companion's answer on.
        EXPECT_TRUE(service.isReady());
        std::vector<std::string> entries = {"untouched"};
        // The same code comes back for a named and an empty list, and the entries stay untouched.
        EXPECT_EQ(service.selectList("any", entries), 610001008);
        EXPECT_EQ(service.selectList("", entries), 610001008);
        EXPECT_EQ(entries, std::vector<std::string>{"untouched"});
    }
}

}  // namespace
}  // namespace pelu2
