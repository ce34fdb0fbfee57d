// The data-processing service of the built plugin, driven through the host's loader: from
// the payload header to the routed recipient and the result document.

#include "host/HostSettings.h"
#include "host/HostTransfer.h"
#include "host/Loggers.h"
#include "host/PluginLoader.h"
#include "host/PluginRegistry.h"
#include "host/ServiceCompanion.h"
#include "iface/PluginExports.h"

#include "tests/e2e/SuccessDocument.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qern::plugin2::host {
namespace {

using namespace iface;

// The expected log texts are compared as whole strings, so they must match the plugin's output
// byte for byte.
const std::string elementMissing =
    "Empfaenger-Element konnte im NutzdatenHeader nicht gefunden werden";
const std::string kindMissing =
    "EmpfaengerId-Attribut konnte im NutzdatenHeader nicht gefunden werden";
const std::string noRecipientData =
    "Es liegen keine passenden Empfaenger-Daten zum Uebertragen vor";
// The \xFC is one byte, the u umlaut in ISO-8859-15. The escape ends there because the following l
// is no hex digit.
const std::string noLand =
    "Konnte kein Bundesland aus der Bundesfinanzamtnummer im NutzdatenHeader bestimmen. "
    "Bundesfinanzamtnummer ung\xFCltig oder unbekannt";

// The internal subset declares r as 2801 and k as F, so a recipient written with &k; and &r; has
// to come out the same as one written plainly.
const std::string kEntities =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\n"
    "<!DOCTYPE Kovaro [<!ENTITY r \"2801\"><!ENTITY k \"F\">]>\n";

// A payload with `header` as the content of the first NutzdatenHeader.
std::string payloadWith(const std::string& header, const std::string& declaration =
                                                       "<?xml version=\"1.0\" "
                                                       "encoding=\"ISO-8859-15\"?>\n") {
    // The second block carries its own recipient, L with 11. A reader that searched past the first
    // header would find that one instead of reporting a missing element. The \xE9 is a single
    // ISO-8859-15 byte, so the payload is not valid UTF-8.
    return declaration +
           "<Kovaro xmlns=\"urn:k\"><TransferHeader><Verfahren>x</Verfahren></TransferHeader>"
           "<DatenTeil><Nutzdatenblock><NutzdatenHeader version=\"11\"><NutzdatenTicket>1"
           "</NutzdatenTicket>" +
           header +
           "</NutzdatenHeader><Nutzdaten><M>caf\xE9</M></Nutzdaten></Nutzdatenblock>"
           "<Nutzdatenblock><NutzdatenHeader><Empfaenger id=\"L\">11</Empfaenger>"
           "</NutzdatenHeader></Nutzdatenblock></DatenTeil></Kovaro>";
}

std::string cutBefore(const std::string& text, const std::string& mark) {
    // If the mark is absent, find gives npos and substr returns the whole text, so a mistyped mark
    // would leave the payload uncut.
    return text.substr(0, text.find(mark));
}

// Nothing is escaped, which lets the cases put entity references, comments and processing
// instructions into the value.
std::string recipient(const std::string& kind, const std::string& value) {
    return "<Empfaenger id=\"" + kind + "\">" + value + "</Empfaenger>";
}

// Remembers every number it was asked for.
class AskedResolver : public iface::RecipientResolver {
public:
    explicit AskedResolver(std::map<int, std::string> table) : table_(std::move(table)) {}
    // A number that is not in the table is recorded too and answered with an empty string, which
    // prepareTransfer is expected to treat as no land found.
    std::string bundeslandFor(int number) const override {
        asked.push_back(number);
        const auto it = table_.find(number);
        return it == table_.end() ? std::string() : it->second;
    }
    // Mutable because bundeslandFor is const in the interface but still has to record its calls.
    mutable std::vector<int> asked;

private:
    std::map<int, std::string> table_;
};

// Recipient data of a type the plugin did not create, for checking that prepareTransfer turns it
// down.
class ForeignNutzdaten : public INutzdaten {
public:
    void logTo(iface::HostLogger&) const override {}
};

class DataProcessingTest : public ::testing::Test {
protected:
    // The order matters: the initialize call fills the registry, which then yields the name under
    // which the factory is looked up in the library. The registry is needed only for that lookup
    // and ends with the constructor.
    DataProcessingTest() {
        PluginRegistry registry;
        plugin_.entry<InitializeFunc>("qern_plugin2_initialize")(&registry);
        factory_ = plugin_.entry<DataProcessingFactory>(
            registry.factoryFor(serviceKind::dataProcessing)->name);
    }

    // The companion is handed over as a raw pointer and the service destroys it. It reports to
    // destroyed_ in the fixture, which outlives the services because the tests hold them as
    // locals.
    std::unique_ptr<IKovaroDataProcessingService> service(iface::HostLogger* logger) {
        return std::unique_ptr<IKovaroDataProcessingService>(
            factory_(logger, new ServiceCompanion(&destroyed_)));
    }

    // What the recipient data handed to `transfer` says of itself.
    static std::string described(const HostTransfer& transfer) {
        // A logger of its own keeps this output out of the entries that the tests check. The text
        // is expected as a single entry at level 2, written without first asking whether that
        // level is wanted.
        RecordingLogger capture;
        transfer.nutzdaten()->logTo(capture);
        EXPECT_EQ(capture.entries().size(), 1u);
        EXPECT_EQ(capture.entries().at(0).level, 2);
        EXPECT_TRUE(capture.questions().empty());
        // EXPECT does not stop the function, so at() is what turns a missing entry into an
        // exception instead of an invalid access.
        return capture.entries().at(0).text;
    }

    // Declared before the factory pointer, which points into this library, and ready before the
    // constructor body looks up its entry points.
    PluginLibrary plugin_{QERN_PLUGIN_PATH};
    DataProcessingFactory factory_ = nullptr;
    int destroyed_ = 0;
};

TEST_F(DataProcessingTest, ReadNutzdatenReportsEachOutcome) {
    // Status 0 means that logged is compared with what the recipient data says of itself; with any
    // other status it is compared with the message in the service's logger.
    const struct {
        const char* name;
        std::string payload;
        Status status;
        std::string logged;  // the failure message, or what the recipient data says
    } cases[] = {
        {"tax office", payloadWith(recipient("F", "2801")), 0,
         "EmpfaengerData: Empfaenger = 2801, EmpfaengerId = F"},
        {"entity in the value", payloadWith(recipient("L", "a &amp; b")), 0,
         "EmpfaengerData: Empfaenger = a & b, EmpfaengerId = L"},
        {"no declaration", payloadWith(recipient("L", "09"), ""), 0,
         "EmpfaengerData: Empfaenger = 09, EmpfaengerId = L"},
        {"comment in the value", payloadWith(recipient("L", "0<!-- x -->9")), 0,
         "EmpfaengerData: Empfaenger = 09, EmpfaengerId = L"},
        {"value behind a processing instruction", payloadWith(recipient("F", "<?p x?>2801")), 0,
         "EmpfaengerData: Empfaenger = 2801, EmpfaengerId = F"},
        {"entities the payload declares", payloadWith(recipient("&k;", "&r;"), kEntities), 0,
         "EmpfaengerData: Empfaenger = 2801, EmpfaengerId = F"},
        {"no recipient in the first block", payloadWith(""), 610301001, elementMissing},
        {"no kind", payloadWith("<Empfaenger>2801</Empfaenger>"), 610301001, kindMissing},
        {"wrong encoding",
         payloadWith(recipient("F", "2801"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
         610301006,
         "Fehler beim Einlesen der XML-Daten: Falsches Encoding der XML-Daten: \"UTF-8\". "
         "Erwartetes Encoding ist \"ISO-8859-15\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingLogger logger;
        // Each case needs a new service, because a service that has read a recipient answers later
        // reads with it.
        auto dataProcessing = service(&logger);
        HostTransfer transfer(c.payload);
        EXPECT_EQ(dataProcessing->readNutzdaten(&transfer, ""), c.status);
        if (c.status == 0) {
            // Must be an ASSERT, since described dereferences the pointer.
            ASSERT_NE(transfer.nutzdaten(), nullptr);
            EXPECT_EQ(described(transfer), c.logged);
            EXPECT_TRUE(logger.entries().empty());
        } else {
            // A failed read must leave the transfer without recipient data and log exactly one
            // message, at level 4.
            EXPECT_EQ(transfer.nutzdaten(), nullptr);
            ASSERT_EQ(logger.entries().size(), 1u);
            EXPECT_EQ(logger.entries()[0].text, c.logged);
            EXPECT_EQ(logger.entries()[0].level, 4);
        }
    }
}

TEST_F(DataProcessingTest, AnUnreadablePayloadLogsTheParsersPlace) {
    // Three ways to be unreadable: no content, no markup, and a document cut inside the first
    // NutzdatenHeader, where the closing Kovaro tag meets elements that are still open.
    for (const std::string& payload :
         {std::string(), std::string("not xml at all"),
          cutBefore(payloadWith(recipient("F", "2801")), "<Empfaenger") + "</Kovaro>"}) {
        SCOPED_TRACE(payload);
        RecordingLogger logger;
        auto dataProcessing = service(&logger);
        HostTransfer transfer(payload);
        EXPECT_EQ(dataProcessing->readNutzdaten(&transfer, ""), 610301006);
        ASSERT_EQ(logger.entries().size(), 1u);
        // Calling rfind with position 0 tests for a prefix. The line number and the parser's own
        // words that follow are left open, so the test does not depend on them.
        EXPECT_EQ(logger.entries()[0].text.rfind(
                      "Fehler beim Einlesen der XML-Daten: Fehler bim Einlesen der XML-Daten in "
                      "Zeile ",
                      0),
                  0u)
            << logger.entries()[0].text;
    }
}

TEST_F(DataProcessingTest, TheFirstRecipientReadIsKeptForTheService) {
    RecordingLogger logger;
    auto dataProcessing = service(&logger);
    HostTransfer first(payloadWith(recipient("F", "2801")));
    ASSERT_EQ(dataProcessing->readNutzdaten(&first, ""), 0);
    // Another recipient, then a payload that can't be read at all: neither is looked at.
    for (const std::string& payload : {payloadWith(recipient("L", "09")), std::string("<<")}) {
        HostTransfer later(payload);
        EXPECT_EQ(dataProcessing->readNutzdaten(&later, ""), 0);
        // The later transfer is still given recipient data, but with the values from the first
        // payload.
        EXPECT_EQ(described(later), "EmpfaengerData: Empfaenger = 2801, EmpfaengerId = F");
    }
    // An empty log also shows that the broken payload caused no hidden parse error.
    EXPECT_TRUE(logger.entries().empty());
}

// An empty value is a successful read with status 0, yet it does not count as a recipient to keep.
// The next read replaces the kind as well, from F to L.
TEST_F(DataProcessingTest, AnEmptyRecipientIsReadAgainNextTime) {
    auto dataProcessing = service(nullptr);
    HostTransfer empty(payloadWith(recipient("F", "")));
    ASSERT_EQ(dataProcessing->readNutzdaten(&empty, ""), 0);
    EXPECT_EQ(described(empty), "EmpfaengerData: Empfaenger = , EmpfaengerId = F");
    HostTransfer next(payloadWith(recipient("L", "09")));
    ASSERT_EQ(dataProcessing->readNutzdaten(&next, ""), 0);
    EXPECT_EQ(described(next), "EmpfaengerData: Empfaenger = 09, EmpfaengerId = L");
}

TEST_F(DataProcessingTest, WithoutAWillingLoggerNothingIsLoggedAndStatusesStay) {
    // Constructed with false, this logger declines when asked about a level, but it still
    // remembers the questions.
    RecordingLogger unwilling(false);
    for (iface::HostLogger* logger :
         {static_cast<iface::HostLogger*>(nullptr), static_cast<iface::HostLogger*>(&unwilling)}) {
        auto dataProcessing = service(logger);
        // Both failing reads come first: they leave nothing behind in the service, so the later
        // read of 99 really parses its payload.
        HostTransfer missing(payloadWith(""));
        EXPECT_EQ(dataProcessing->readNutzdaten(&missing, ""), 610301001);
        HostTransfer broken("<Kovaro>");
        EXPECT_EQ(dataProcessing->readNutzdaten(&broken, ""), 610301006);
        // No read has filled this transfer, so it has no recipient data to route.
        HostTransfer none("");
        std::string out = "kept";
        AskedResolver resolver({});
        EXPECT_EQ(dataProcessing->prepareTransfer(&none, &resolver, "", out), 610001032);
        // Reading succeeds, as the number is not checked there. Only prepareTransfer asks the
        // resolver, whose empty table knows no land.
        HostTransfer unknown(payloadWith(recipient("F", "99")));
        ASSERT_EQ(dataProcessing->readNutzdaten(&unknown, ""), 0);
        EXPECT_EQ(dataProcessing->prepareTransfer(&unknown, &resolver, "", out), 610001038);
        EXPECT_EQ(out, "kept");
    }
    EXPECT_TRUE(unwilling.entries().empty());
    // One question about level 4 for each of the four failing calls in the second pass; the pass
    // with a null logger adds none.
    EXPECT_EQ(unwilling.questions(), (std::vector<int>{4, 4, 4, 4}));
}

TEST_F(DataProcessingTest, UnsupportedOperationsAnswerNotProvided) {
    auto dataProcessing = service(nullptr);
    HostTransfer transfer("");
    // The preset text shows that the unsupported calls leave the output untouched.
    std::string out = "kept";
    EXPECT_TRUE(dataProcessing->isReady());
    EXPECT_EQ(dataProcessing->unsupportedFirst(&transfer, out), 610001863);
    EXPECT_EQ(dataProcessing->unsupportedSecond(&transfer), 610001863);
    EXPECT_EQ(dataProcessing->unsupportedThird(nullptr, "x", out), 610001863);
    EXPECT_EQ(out, "kept");
}

TEST_F(DataProcessingTest, TheServiceDestroysItsCompanionOnce) {
    // Resetting the pointer destroys the service at once, so the counter can be read here: 0 would
    // mean a leaked companion, 2 a double destruction.
    service(nullptr).reset();
    EXPECT_EQ(destroyed_, 1);
}

TEST_F(DataProcessingTest, PrepareTransferRoutesToTheLand) {
    // The entry for 0 makes numbers that cannot be parsed visible: they are routed to "zero"
    // instead of failing.
    const std::map<int, std::string> table = {{28, "08"}, {4, "04"}, {5, "05"}, {0, "zero"}};
    const struct {
        const char* kind;
        const char* value;
        std::optional<int> asked;  // what the resolver is asked, if anything
        const char* routed;
    } cases[] = {
        {"F", "2801", 28, "08"},    {"F", "0401", 4, "04"},  {"F", "5", 5, "05"},
        {"F", "", 0, "zero"},       {"F", "AB", 0, "zero"},  {"F", "2A", 0, "zero"},
        {"F", "+5", 5, "05"},       {"L", "09", {}, "09"},   {"f", "2801", {}, "2801"},
        {"FA", "2801", {}, "2801"}, {"X", "abc", {}, "abc"},
    };
    // For kind F the first two characters form the number: 2801 asks for 28 and 0401 for 4. Both
    // must parse, so 2A asks for 0 and not for 2, while +5 gives 5. The kind must be exactly F; f
    // and FA are routed unchanged, without a question.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.value);
        RecordingLogger logger;
        auto dataProcessing = service(&logger);
        HostTransfer transfer(payloadWith(recipient(c.kind, c.value)));
        ASSERT_EQ(dataProcessing->readNutzdaten(&transfer, ""), 0);
        AskedResolver resolver(table);
        std::string out = "replaced";
        ASSERT_EQ(dataProcessing->prepareTransfer(&transfer, &resolver, "", out), 0);
        // Comparing the whole list also proves that the resolver is asked at most once per
        // transfer.
        EXPECT_EQ(resolver.asked, c.asked ? std::vector<int>{*c.asked} : std::vector<int>{});
        // Looking through peekState does not add to the state() calls counted below.
        const TransferState& state = transfer.peekState();
        // Both optionals must be set before they are dereferenced.
        ASSERT_TRUE(state.empfaenger() && state.empfaengerId());
        EXPECT_EQ(*state.empfaenger(), c.routed);
        // The routed kind becomes L whatever the payload said, even for X.
        EXPECT_EQ(*state.empfaengerId(), "L");
        EXPECT_EQ(out, successDocument);
        // Each set goes to a fresh state() answer, the writer asks once more.
        EXPECT_EQ(transfer.stateCalls(), 3);
        // Only the first two calls and their order are fixed; what the writer of the result
        // document asks of the state afterwards is left open.
        ASSERT_GE(state.calls().size(), 2u);
        EXPECT_EQ(state.calls()[0], "setEmpfaenger");
        EXPECT_EQ(state.calls()[1], "setEmpfaengerId");
        // Routing changes the transfer state only; the recipient data keeps the value and kind
        // that were read.
        EXPECT_EQ(described(transfer), std::string("EmpfaengerData: Empfaenger = ") + c.value +
                                           ", EmpfaengerId = " + c.kind);
        EXPECT_TRUE(logger.entries().empty());
    }
}

TEST_F(DataProcessingTest, ARecipientFromDeclaredEntitiesIsRoutedLikeAnyOther) {
    RecordingLogger logger;
    auto dataProcessing = service(&logger);
    HostTransfer transfer(payloadWith(recipient("&k;", "&r;"), kEntities));
    ASSERT_EQ(dataProcessing->readNutzdaten(&transfer, ""), 0);
    AskedResolver resolver({{28, "08"}});
    std::string out;
    ASSERT_EQ(dataProcessing->prepareTransfer(&transfer, &resolver, "", out), 0);
    // The resolver sees 28, taken from the expanded 2801 and not from the reference text.
    EXPECT_EQ(resolver.asked, std::vector<int>{28});
    ASSERT_TRUE(transfer.peekState().empfaenger());
    EXPECT_EQ(*transfer.peekState().empfaenger(), "08");
    EXPECT_TRUE(logger.entries().empty());
}

TEST_F(DataProcessingTest, PrepareTransferFailsWithoutALandOrRecipientData) {
    RecordingLogger logger;
    auto dataProcessing = service(&logger);
    // The number is in the table but has an empty land, which must fail just like a number that is
    // not there.
    AskedResolver resolver({{28, ""}});

    HostTransfer unknown(payloadWith(recipient("F", "2801")));
    ASSERT_EQ(dataProcessing->readNutzdaten(&unknown, ""), 0);
    std::string out = "kept";
    EXPECT_EQ(dataProcessing->prepareTransfer(&unknown, &resolver, "", out), 610001038);
    EXPECT_EQ(resolver.asked, std::vector<int>{28});

    // The service still holds 2801 from the read above, but prepareTransfer goes by the data in
    // the transfer it is given, and this one has none.
    HostTransfer none("");
    EXPECT_EQ(dataProcessing->prepareTransfer(&none, &resolver, "", out), 610001032);
    HostTransfer foreign("");
    // Recipient data is present here but of a foreign type, and is answered like no data at all.
    foreign.setNutzdaten(new ForeignNutzdaten);
    EXPECT_EQ(dataProcessing->prepareTransfer(&foreign, &resolver, "", out), 610001032);

    EXPECT_EQ(out, "kept");
    // A failed call must not touch the transfer state, not even with a partial routing.
    for (const auto* transfer : {&unknown, &none, &foreign}) {
        EXPECT_TRUE(transfer->peekState().calls().empty());
    }
    // The entries follow the order of the calls above: first the missing land, then the two
    // transfers without usable recipient data.
    ASSERT_EQ(logger.entries().size(), 3u);
    EXPECT_EQ(logger.entries()[0].text, noLand);
    EXPECT_EQ(logger.entries()[1].text, noRecipientData);
    EXPECT_EQ(logger.entries()[2].text, noRecipientData);
    for (const auto& entry : logger.entries())
        EXPECT_EQ(entry.level, 4);
}

TEST_F(DataProcessingTest, TheResultDocumentIsAlwaysTheSuccessDocument) {
    HostSettings settings;
    // Limits of zero, a policy built with false and a transfer with its own wishes: none of them
    // may change the result document.
    settings.set("validieren.fehler_max", 0);
    settings.set("validieren.hinweise_max", 0);
    HintPolicy policy(false);
    // Takes the settings and the policy by pointer, so both are declared before it and are
    // destroyed after it.
    const HostFactoryFuncs funcs(&settings, &policy);
    auto dataProcessing = service(nullptr);
    HostTransfer transfer(payloadWith(recipient("L", "09")),
                          TransferState::Wishes{false, true, true});
    ASSERT_EQ(dataProcessing->readNutzdaten(&transfer, ""), 0);
    // An empty table is enough, since a recipient of kind L is routed without asking.
    AskedResolver resolver({});
    std::string out;
    ASSERT_EQ(dataProcessing->prepareTransfer(&transfer, &resolver, "", out), 0);
    EXPECT_EQ(out, successDocument);
}

}  // namespace
}  // namespace qern::plugin2::host
