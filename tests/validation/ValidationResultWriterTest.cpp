/*
 * Tests how a validation result becomes an XML document, and which questions the writer puts to
 * its host on the way. A test fills HostAnswers, FakeHost registers factory functions that hand
 * out fakes answering from it, and the fakes log each question in one shared Questions object. The
 * output is compared either byte for byte or through records(), which parses it with Xerces and
 * sums it up in one line. Deciding what to list and rendering it are also tested apart, through
 * decideValidationResult and renderValidationResult. The factory functions reach the host through
 * a static pointer, so one FakeHost may live at a time.
 */
#include "validation/ValidationResultWriter.h"

#include "host/qernplugin2/FactoryFuncs.h"
#include "iface/FactoryFunc.h"
#include "validation/ValidationDocument.h"

#include <gtest/gtest.h>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pelu2 {
namespace {

namespace iface = qern::plugin2::iface;

// Built here from the build setting, independently of the writer's own constant.
const std::string documentStart =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\r\n"
    "<QernBearbeiteVorgang xmlns=\"http://" QERN_NAMESPACE_HOST
    "/QernXML/1.0/QernBearbeiteVorgang\">";
// Starts with the line break that follows the last record; nothing comes after the root's end tag.
const std::string documentEnd = "\r\n</QernBearbeiteVorgang>";

// NoFunction registers a null factory function, while NoObject registers one that returns null.
// The writer has to cope with both, and they differ in the log: a function that is there still
// records that it was called.
enum class Presence { NoFunction, NoObject, Present };

/// A setting as the host answers it; no value means the host answers without writing one.
struct Setting {
    // Any status other than 0 makes the writer ignore the value, so a Setting left as it is keeps
    // the limit of 20.
    int status = 1;
    std::optional<int> value;
};

/// What the fake host answers, and the result handed to the writer.
struct HostAnswers {
    // The defaults describe a host that is fully there, wants errors and hints, sets no limits and
    // asks for no identifiers. A test case therefore names just what differs from that.
    Presence settings = Presence::Present;
    Setting fehlerMax;
    Setting hinweiseMax;
    bool errorsWanted = true;
    Presence policy = Presence::Present;
    bool hintsWanted = true;
    bool identifiersWanted = false;
    bool identifiersWantedToo = false;
    // These two counts and the two strings are input for resultFor; the fakes do not report them
    // to the writer.
    int errors = 0;
    int hints = 0;
    std::string telenummer;
    std::string ordnungsbegriff;
};

// Every question the writer puts to the host, in order.
class Questions {
public:
    void ask(const std::string& question) { asked_.push_back(question); }
    std::string all() const {
        // Joined with single blanks, so that one string literal can check both which questions
        // were asked and their order. Without questions the result is empty.
        std::string joined;
        for (const auto& question : asked_)
            joined += (joined.empty() ? "" : " ") + question;
        return joined;
    }

private:
    std::vector<std::string> asked_;
};

class FakeTransferState : public iface::TransferState {
public:
    // Keeps references, so the answers and the log must outlive this object. FakeHost sees to that
    // by the order of its members.
    FakeTransferState(const HostAnswers& answers, Questions& questions)
        : answers_(answers), questions_(questions) {}
    // The setters store nothing; logging them makes an unexpected call show up in the compared
    // list of questions.
    void setEmpfaenger(const std::string&) override { questions_.ask("setEmpfaenger"); }
    void setEmpfaengerId(const std::string&) override { questions_.ask("setEmpfaengerId"); }
    bool errorsWanted() const override {
        questions_.ask("errorsWanted");
        return answers_.errorsWanted;
    }
    bool identifiersWanted() const override {
        questions_.ask("identifiersWanted");
        return answers_.identifiersWanted;
    }
    bool identifiersWantedToo() const override {
        questions_.ask("identifiersWantedToo");
        return answers_.identifiersWantedToo;
    }

private:
    const HostAnswers& answers_;
    Questions& questions_;
};

class FakeSettings : public iface::HostSettings {
public:
    // Copies the two limits into the map at construction, unlike the other fakes, which look into
    // the shared answers at each call.
    FakeSettings(const HostAnswers& answers, Questions& questions)
        : settings_{{"validieren.fehler_max", answers.fehlerMax},
                    {"validieren.hinweise_max", answers.hinweiseMax}},
          questions_(questions) {}
    int getIntSetting(const std::string& key, int& value) const override {
        // Logs the part after the first dot, so "validieren.fehler_max" appears as "fehler_max".
        // For a key without a dot, npos + 1 wraps to 0 and the whole key is logged.
        questions_.ask(key.substr(key.find('.') + 1));
        const auto found = settings_.find(key);
        // An unknown key is answered like a setting that is not there: status 1, with the caller's
        // value untouched.
        if (found == settings_.end()) return 1;
        // The value is written whatever the status, so a writer that skipped the status check
        // would pick up a limit it must not use. Without a value the caller's variable keeps what
        // it held before.
        if (found->second.value) value = *found->second.value;
        return found->second.status;
    }

private:
    std::map<std::string, Setting> settings_;
    Questions& questions_;
};

class FakeHintPolicy : public iface::HintPolicy {
public:
    FakeHintPolicy(const HostAnswers& answers, Questions& questions)
        : answers_(answers), questions_(questions) {}
    bool hintsWanted() const override {
        questions_.ask("hintsWanted");
        return answers_.hintsWanted;
    }

private:
    const HostAnswers& answers_;
    Questions& questions_;
};

// A host whose factory functions hand out the fakes while it lives.
class FakeHost {
public:
    // The fakes are given the members answers_ and questions_, not the parameter, whose contents
    // have been moved away by then.
    explicit FakeHost(HostAnswers answers)
        : answers_(std::move(answers)),
          state_(answers_, questions_),
          settings_(answers_, questions_),
          policy_(answers_, questions_) {
        // Set before the functions are registered, because they carry no host of their own and
        // find it through this pointer.
        current_ = this;
        using qern::plugin2::host::setFactoryFunc;
        // The functions have different signatures and are stored under one common pointer type.
        // Each must be cast back to its real signature before the call, so the two declarations
        // below have to match what the caller expects for that id.
        setFactoryFunc(iface::factoryId::settings,
                       answers_.settings == Presence::NoFunction
                           ? nullptr
                           : reinterpret_cast<iface::FactoryFunc>(&settingsFunc));
        setFactoryFunc(iface::factoryId::hintPolicy,
                       answers_.policy == Presence::NoFunction
                           ? nullptr
                           : reinterpret_cast<iface::FactoryFunc>(&hintPolicyFunc));
    }
    // Takes the functions out again, since the registration is global and would otherwise lead
    // later tests to a host that is gone.
    ~FakeHost() {
        qern::plugin2::host::setFactoryFunc(iface::factoryId::settings, nullptr);
        qern::plugin2::host::setFactoryFunc(iface::factoryId::hintPolicy, nullptr);
        current_ = nullptr;
    }
    // A copy would hold fakes that refer to the first host's members, and current_ would still
    // point to that first host.
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    iface::TransferState& state() { return state_; }
    std::string questions() const { return questions_.all(); }

private:
    static iface::HostSettings* settingsFunc() {
        // Logged before the answer is chosen, so a missing object still leaves "settings" in the
        // log, while a missing function leaves nothing.
        current_->questions_.ask("settings");
        return current_->answers_.settings == Presence::Present ? &current_->settings_ : nullptr;
    }
    static iface::HintPolicy* hintPolicyFunc(iface::TransferState* state) {
        // The policy has to be requested for the very state the writer was given. Any other
        // pointer changes the logged word and fails the comparison of questions.
        current_->questions_.ask(state == &current_->state_ ? "policy" : "policy(other state)");
        return current_->answers_.policy == Presence::Present ? &current_->policy_ : nullptr;
    }

    static inline FakeHost* current_ = nullptr;
    // The answers and the log come before the three fakes, which are built from them and refer to
    // them. Moving them down would hand out references to members not yet built.
    HostAnswers answers_;
    Questions questions_;
    FakeTransferState state_;
    FakeSettings settings_;
    FakeHintPolicy policy_;
};

// Tickets are numbered from 1, E1, E2 and so on for errors and H1, H2 for hints, so a summary
// shows which records were listed and in what order. With limit 3 and 5 errors, E1 E2 E3 remain.
ValidationResult resultFor(const HostAnswers& answers) {
    ValidationResult result;
    for (int i = 1; i <= answers.errors; ++i) {
        ValidationMessage error;
        error.nutzdatenticket = "E" + std::to_string(i);
        error.text = "e" + std::to_string(i);
        result.errors.push_back(error);
    }
    for (int i = 1; i <= answers.hints; ++i) {
        ValidationMessage hint;
        hint.nutzdatenticket = "H" + std::to_string(i);
        result.hints.push_back(hint);
    }
    result.telenummer = answers.telenummer;
    result.ordnungsbegriff = answers.ordnungsbegriff;
    return result;
}

// Keeps the low byte of each UTF-16 unit, which is enough for the ASCII names and values these
// tests look at. A null pointer gives an empty string.
std::string narrow(const XMLCh* text) {
    std::string result;
    for (; text != nullptr && *text != 0; ++text)
        result.push_back(static_cast<char>(*text));
    return result;
}

class ValidationResultWriterTest : public ::testing::Test {
protected:
    // Xerces must be initialized before the first parser is made in records(), and Terminate may
    // run only when no parser is left. Doing both once per suite keeps that order for all tests of
    // the fixture.
    static void SetUpTestSuite() { xercesc::XMLPlatformUtils::Initialize(); }
    static void TearDownTestSuite() { xercesc::XMLPlatformUtils::Terminate(); }

    // The records of `document` as Xerces' DOM parser reads them: the ticket of each error
    // and hint, and the success element with its children, in document order.
    static std::string records(const std::string& document) {
        xercesc::XercesDOMParser parser;
        // Needed for the names below: without namespace processing Xerces creates nodes whose
        // getLocalName() is null, and narrow() would turn each name into an empty string.
        parser.setDoNamespaces(true);
        parser.setValidationScheme(xercesc::XercesDOMParser::Val_Never);
        parser.setLoadExternalDTD(false);
        parser.setDisableDefaultEntityResolution(true);
        // The source reads the string's own bytes without copying them, so the document has to
        // stay alive until parse() returns. The last argument is a name for messages, not a file
        // to open.
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(document.data()),
                                          document.size(), "validation result");
        parser.parse(source);
        // Checked before the root is used, since a document that failed to parse may have no root
        // element to dereference.
        if (parser.getErrorCount() != 0) return "(not well formed)";
        const xercesc::DOMElement* root = parser.getDocument()->getDocumentElement();
        std::string summary =
            narrow(root->getLocalName()) + " in " + narrow(root->getNamespaceURI()) + ":";
        for (auto* record = root->getFirstElementChild(); record;
             record = record->getNextElementSibling()) {
            const std::string name = narrow(record->getLocalName());
            if (name == validationSuccessElement) {
                summary += " Erfolg(";
                for (auto* child = record->getFirstElementChild(); child;
                     child = child->getNextElementSibling()) {
                    if (child != record->getFirstElementChild()) summary += " ";
                    summary +=
                        narrow(child->getLocalName()) + "=" + narrow(child->getTextContent());
                }
                summary += ")";
            } else {
                // Takes the first child as the ticket, which holds because the ticket comes first
                // in the field table and resultFor fills it for each record. A record without
                // children appears as "?" and its element name.
                const auto* ticket = record->getFirstElementChild();
                summary += " " + (ticket ? narrow(ticket->getTextContent()) : "?" + name);
            }
        }
        return summary;
    }
};

// The same bytes are expected from a host without any factory functions and from one that answers.
// The inner block ends the first host before the second is built, so their registrations do not
// overlap.
TEST_F(ValidationResultWriterTest, ProducesTheSuccessDocumentForTheCallersEmptyResult) {
    const std::string want = documentStart + "\r\n\t<Erfolg/>" + documentEnd;
    {
        HostAnswers nothingSetUp;
        nothingSetUp.settings = Presence::NoFunction;
        nothingSetUp.policy = Presence::NoFunction;
        FakeHost host(nothingSetUp);
        EXPECT_EQ(writeValidationResult(host.state(), ValidationResult()), want);
    }
    FakeHost host{HostAnswers()};
    EXPECT_EQ(writeValidationResult(host.state(), ValidationResult()), want);
}

// An error without a ticket is written with "-" in its place, and other empty fields are left out
// altogether. The fachlicheId of a hint goes into FachlicheHinweisId.
TEST_F(ValidationResultWriterTest, ProducesTheErrorAndHintExample) {
    ValidationResult result;
    ValidationMessage error;
    error.feldidentifikator = "F1";
    error.text = "a<b";
    result.errors.push_back(error);
    ValidationMessage hint;
    hint.nutzdatenticket = "7";
    hint.fachlicheId = "H2";
    result.hints.push_back(hint);

    FakeHost host{HostAnswers()};
    EXPECT_EQ(writeValidationResult(host.state(), result),
              documentStart +
                  "\r\n\t<FehlerRegelpruefung>"
                  "\r\n\t\t<Nutzdatenticket>-</Nutzdatenticket>"
                  "\r\n\t\t<Feldidentifikator>F1</Feldidentifikator>"
                  "\r\n\t\t<Text>a&lt;b</Text>"
                  "\r\n\t</FehlerRegelpruefung>"
                  "\r\n\t<Hinweis>"
                  "\r\n\t\t<Nutzdatenticket>7</Nutzdatenticket>"
                  "\r\n\t\t<FachlicheHinweisId>H2</FachlicheHinweisId>"
                  "\r\n\t</Hinweis>" +
                  documentEnd);
}

// The same message is put into both lists to show that the two kinds of record differ in the id
// element alone. The second record in each list is empty: the error still gets its "-" ticket,
// while the hint gets no substitute and keeps separate start and end tags.
TEST_F(ValidationResultWriterTest, WritesEveryFieldInTableOrderAndEmptyRecordsToo) {
    ValidationMessage full;
    full.nutzdatenticket = "1";
    full.feldidentifikator = "2";
    full.mehrfachzeilenindex = "3";
    full.lfdNrVordruck = "4";
    full.untersachbereich = "5";
    full.privateKennnummer = "6";
    // One byte of ISO-8859-15, expected back as that same byte and not as a character reference.
    full.regelName = "R\xFC";
    full.fachlicheId = "8";
    // Ampersand and greater-than sign are escaped in the output, quotes are not, as this is
    // element content.
    full.text = "a&b \"q\" 'x' >";
    ValidationResult result;
    result.errors = {full, ValidationMessage()};
    result.hints = {full, ValidationMessage()};

    const std::string fields =
        "\r\n\t\t<Nutzdatenticket>1</Nutzdatenticket>"
        "\r\n\t\t<Feldidentifikator>2</Feldidentifikator>"
        "\r\n\t\t<Mehrfachzeilenindex>3</Mehrfachzeilenindex>"
        "\r\n\t\t<LfdNrVordruck>4</LfdNrVordruck>"
        "\r\n\t\t<Untersachbereich>5</Untersachbereich>"
        "\r\n\t\t<PrivateKennnummer>6</PrivateKennnummer>"
        "\r\n\t\t<RegelName>R\xFC</RegelName>";
    const std::string text = "\r\n\t\t<Text>a&amp;b \"q\" 'x' &gt;</Text>";
    FakeHost host{HostAnswers()};
    EXPECT_EQ(writeValidationResult(host.state(), result),
              documentStart + "\r\n\t<FehlerRegelpruefung>" + fields +
                  "\r\n\t\t<FachlicheFehlerId>8</FachlicheFehlerId>" + text +
                  "\r\n\t</FehlerRegelpruefung>"
                  "\r\n\t<FehlerRegelpruefung>"
                  "\r\n\t\t<Nutzdatenticket>-</Nutzdatenticket>"
                  "\r\n\t</FehlerRegelpruefung>"
                  "\r\n\t<Hinweis>" +
                  fields + "\r\n\t\t<FachlicheHinweisId>8</FachlicheHinweisId>" + text +
                  "\r\n\t</Hinweis>"
                  "\r\n\t<Hinweis></Hinweis>" +
                  documentEnd);
}

// With a child inside, the success element is spread over several lines; without one it is the
// single tag <Erfolg/>. The empty ordnungsbegriff leaves no element behind.
TEST_F(ValidationResultWriterTest, SuccessWithIdentifiersHasItsEndTagOnItsOwnLine) {
    HostAnswers answers;
    answers.identifiersWantedToo = true;
    answers.telenummer = "T1";
    FakeHost host(answers);
    EXPECT_EQ(writeValidationResult(host.state(), resultFor(answers)),
              documentStart +
                  "\r\n\t<Erfolg>"
                  "\r\n\t\t<Telenummer>T1</Telenummer>"
                  "\r\n\t</Erfolg>" +
                  documentEnd);
}

// Each case starts from the default HostAnswers, changes a few of them and states the records and
// the questions expected. The order of questions is part of the check: limits first, then errors,
// then hints, and the identifiers at the end if no record was listed.
TEST_F(ValidationResultWriterTest, ListsWhatTheHostWantsUpToTheLimits) {
    using Configure = void (*)(HostAnswers&);
    const struct {
        const char* name;
        Configure configure;
        int wantErrors;
        int wantHints;
        const char* wantSuccess;  // null: no success element
        const char* wantQuestions;
    } cases[] = {
        {"empty result", [](HostAnswers&) {}, 0, 0, "Erfolg()",
         "settings fehler_max hinweise_max errorsWanted policy hintsWanted identifiersWanted "
         "identifiersWantedToo"},
        {"25 errors and no setting: the first 20", [](HostAnswers& s) { s.errors = 25; }, 20, 0,
         nullptr, "settings fehler_max hinweise_max errorsWanted policy hintsWanted"},
        {"limits from settings",
         [](HostAnswers& s) {
             // Status 0 makes the value count: of 5 errors and 5 hints, the first 3 and the first
             // 2 are listed.
             s.fehlerMax = {0, 3};
             s.hinweiseMax = {0, 2};
             s.errors = 5;
             s.hints = 5;
         },
         3, 2, nullptr, "settings fehler_max hinweise_max errorsWanted policy hintsWanted"},
        {"limits above the lengths",
         [](HostAnswers& s) {
             // A setting may raise the limit above 20, and a limit beyond the length of a list
             // gives the whole list.
             s.fehlerMax = {0, 30};
             s.hinweiseMax = {0, 1000};
             s.errors = 25;
             s.hints = 21;
         },
         25, 21, nullptr, "settings fehler_max hinweise_max errorsWanted policy hintsWanted"},
        {"error limit 0 leaves room for the success element",
         [](HostAnswers& s) {
             // What decides about the success element is the number of records listed, not the
             // number in the result: three errors cut to none still count as success.
             s.fehlerMax = {0, 0};
             s.errors = 3;
         },
         0, 0, "Erfolg()",
         "settings fehler_max hinweise_max errorsWanted policy hintsWanted identifiersWanted "
         "identifiersWantedToo"},
        {"hint limit 0",
         [](HostAnswers& s) {
             s.hinweiseMax = {0, 0};
             s.hints = 3;
         },
         0, 0, "Erfolg()",
         "settings fehler_max hinweise_max errorsWanted policy hintsWanted identifiersWanted "
         "identifiersWantedToo"},
        {"negative limits keep 20",
         [](HostAnswers& s) {
             // A negative value is not taken as a limit, even with status 0, so both lists are cut
             // at 20.
             s.fehlerMax = {0, -1};
             s.hinweiseMax = {0, -20};
             s.errors = 25;
             s.hints = 25;
         },
         20, 20, nullptr, "settings fehler_max hinweise_max errorsWanted policy hintsWanted"},
        {"an answer other than 0 keeps 20, whatever the value",
         [](HostAnswers& s) {
             // The fake does write 3 and 2 here, but the status is not 0. Negative statuses are
             // refused in the same way as positive ones.
             s.fehlerMax = {1, 3};
             s.hinweiseMax = {-1, 2};
             s.errors = 25;
             s.hints = 25;
         },
         20, 20, nullptr, "settings fehler_max hinweise_max errorsWanted policy hintsWanted"},
        {"an answer 0 that writes no value gives the value reset to 0",
         [](HostAnswers& s) {
             s.fehlerMax = {0, 5};
             // Had the 5 of the previous question been left in the variable, or had the limit
             // fallen back to 20, all 3 hints would be listed. None are, so the value is 0 before
             // the second question.
             s.hinweiseMax = {0, std::nullopt};
             s.errors = 3;
             s.hints = 3;
         },
         3, 0, nullptr, "settings fehler_max hinweise_max errorsWanted policy hintsWanted"},
        {"settings function missing",
         [](HostAnswers& s) {
             // Without the function neither limit can be asked for, and both stay at 20; the log
             // starts with errorsWanted.
             s.settings = Presence::NoFunction;
             s.errors = 25;
             s.hints = 25;
         },
         20, 20, nullptr, "errorsWanted policy hintsWanted"},
        {"settings object missing",
         [](HostAnswers& s) {
             s.settings = Presence::NoObject;
             // This limit is never reached, because there is no settings object to ask; 20 errors
             // are listed, not 3.
             s.fehlerMax = {0, 3};
             s.errors = 25;
         },
         20, 0, nullptr, "settings errorsWanted policy hintsWanted"},
        {"errors not wanted, hints listed",
         [](HostAnswers& s) {
             s.errorsWanted = false;
             s.errors = 3;
             s.hints = 2;
         },
         0, 2, nullptr, "settings fehler_max hinweise_max errorsWanted policy hintsWanted"},
        {"errors not wanted and no hints",
         [](HostAnswers& s) {
             // Errors the host does not want count as not listed, so the document reports success
             // although the result holds three of them.
             s.errorsWanted = false;
             s.errors = 3;
         },
         0, 0, "Erfolg()",
         "settings fehler_max hinweise_max errorsWanted policy hintsWanted identifiersWanted "
         "identifiersWantedToo"},
        {"hint policy function missing",
         [](HostAnswers& s) {
             // Without a policy the answer is no: hints are dropped, unlike errors, which are
             // listed when the settings are missing.
             s.policy = Presence::NoFunction;
             s.hints = 2;
         },
         0, 0, "Erfolg()",
         "settings fehler_max hinweise_max errorsWanted identifiersWanted identifiersWantedToo"},
        {"hint policy object missing",
         [](HostAnswers& s) {
             s.policy = Presence::NoObject;
             s.hints = 2;
         },
         0, 0, "Erfolg()",
         "settings fehler_max hinweise_max errorsWanted policy identifiersWanted "
         "identifiersWantedToo"},
        {"hint policy says no",
         [](HostAnswers& s) {
             s.hintsWanted = false;
             s.hints = 2;
         },
         0, 0, "Erfolg()",
         "settings fehler_max hinweise_max errorsWanted policy hintsWanted identifiersWanted "
         "identifiersWantedToo"},
        {"errors and hints: errors first, no success element",
         [](HostAnswers& s) {
             s.errors = 2;
             s.hints = 1;
         },
         2, 1, nullptr, "settings fehler_max hinweise_max errorsWanted policy hintsWanted"},
        {"identifiers asked by the second question only",
         [](HostAnswers& s) {
             s.identifiersWantedToo = true;
             s.telenummer = "T1";
         },
         0, 0, "Erfolg(Telenummer=T1)",
         "settings fehler_max hinweise_max errorsWanted policy hintsWanted identifiersWanted "
         "identifiersWantedToo"},
        {"the first question says yes: the second is not asked",
         [](HostAnswers& s) {
             // Either yes is enough, so the second question is skipped after the first. The log
             // ends with identifiersWanted.
             s.identifiersWanted = true;
             s.identifiersWantedToo = true;
             s.telenummer = "T1";
             s.ordnungsbegriff = "O1";
         },
         0, 0, "Erfolg(Telenummer=T1 Ordnungsbegriff=O1)",
         "settings fehler_max hinweise_max errorsWanted policy hintsWanted identifiersWanted"},
        {"only the Ordnungsbegriff",
         [](HostAnswers& s) {
             s.identifiersWanted = true;
             s.ordnungsbegriff = "O1";
         },
         0, 0, "Erfolg(Ordnungsbegriff=O1)",
         "settings fehler_max hinweise_max errorsWanted policy hintsWanted identifiersWanted"},
        {"identifiers wanted but empty", [](HostAnswers& s) { s.identifiersWanted = true; }, 0, 0,
         "Erfolg()",
         "settings fehler_max hinweise_max errorsWanted policy hintsWanted identifiersWanted"},
        {"identifiers filled, but neither question says yes",
         [](HostAnswers& s) {
             s.telenummer = "T1";
             s.ordnungsbegriff = "O1";
         },
         0, 0, "Erfolg()",
         "settings fehler_max hinweise_max errorsWanted policy hintsWanted identifiersWanted "
         "identifiersWantedToo"},
        {"identifiers not asked once a record was listed",
         [](HostAnswers& s) {
             // One listed error leaves no success element to hold identifiers, so the host is not
             // asked about them even though it would agree.
             s.errors = 1;
             s.identifiersWanted = true;
             s.telenummer = "T1";
         },
         1, 0, nullptr, "settings fehler_max hinweise_max errorsWanted policy hintsWanted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostAnswers answers;
        c.configure(answers);
        // Built in the same form as the summary from records(): root name, namespace and a colon,
        // then the tickets and perhaps the success element, each after a blank.
        std::string want = std::string(validationRootElement) + " in " + validationNamespace + ":";
        for (int i = 1; i <= c.wantErrors; ++i)
            want += " E" + std::to_string(i);
        for (int i = 1; i <= c.wantHints; ++i)
            want += " H" + std::to_string(i);
        if (c.wantSuccess) want += std::string(" ") + c.wantSuccess;

        // The host has to exist before the writer runs, and the log is read while it is still
        // alive.
        FakeHost host(answers);
        const std::string document = writeValidationResult(host.state(), resultFor(answers));
        EXPECT_EQ(records(document), want);
        EXPECT_EQ(host.questions(), c.wantQuestions);
        // The parsed summary says nothing about the declaration or line breaks, so the start of
        // the raw text is compared as well.
        EXPECT_EQ(document.compare(0, documentStart.size(), documentStart), 0) << document;
    }
}

// The render is a function of the result and the decisions alone: a host that is there and
// would answer otherwise is never asked.
TEST_F(ValidationResultWriterTest, RenderingFollowsTheDecisionsAndAsksTheHostNothing) {
    HostAnswers filled;
    filled.errors = 3;
    filled.hints = 2;
    filled.telenummer = "T1";
    filled.ordnungsbegriff = "O1";
    const ValidationResult result = resultFor(filled);
    // The decisions give the number of errors, the number of hints and whether identifiers are
    // shown. Counts above the list lengths are cut, so 9 and 9 give 3 errors and 2 hints, and the
    // identifier flag has no effect once a record is listed.
    const struct {
        ValidationDecisions decisions;
        const char* want;
    } cases[] = {
        {{2, 1, false}, " E1 E2 H1"},
        {{0, 2, true}, " H1 H2"},
        {{1, 0, true}, " E1"},
        {{0, 0, false}, " Erfolg()"},
        {{0, 0, true}, " Erfolg(Telenummer=T1 Ordnungsbegriff=O1)"},
        {{9, 9, false}, " E1 E2 E3 H1 H2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        // This host would refuse both lists. Records that appear all the same, together with an
        // empty log, show that the decisions alone were followed.
        HostAnswers refusing;
        refusing.errorsWanted = false;
        refusing.hintsWanted = false;
        FakeHost host(refusing);
        const std::string document = renderValidationResult(result, c.decisions);
        EXPECT_EQ(records(document),
                  std::string(validationRootElement) + " in " + validationNamespace + ":" + c.want);
        EXPECT_EQ(host.questions(), "");
    }
    // Identifiers may be shown but both are empty, so the element collapses to the single tag.
    EXPECT_EQ(renderValidationResult(ValidationResult(), {0, 0, true}),
              documentStart + "\r\n\t<Erfolg/>" + documentEnd);
}

TEST_F(ValidationResultWriterTest, DecidesTheCountsAndAsksForIdentifiersOnlyWithNothingListed) {
    using Configure = void (*)(HostAnswers&);
    const struct {
        const char* name;
        Configure configure;
        ValidationDecisions want;
    } cases[] = {
        {"empty result, identifiers wanted",
         [](HostAnswers& s) { s.identifiersWantedToo = true; },
         {0, 0, true}},
        {"25 errors cut to 20, hints cut by a setting",
         [](HostAnswers& s) {
             // 25 errors fall to the default 20 and 3 hints to the configured 1. As records are
             // listed, identifiersShown is false although the host wants them.
             s.hinweiseMax = {0, 1};
             s.errors = 25;
             s.hints = 3;
             s.identifiersWanted = true;
         },
         {20, 1, false}},
        {"nothing wanted",
         [](HostAnswers& s) {
             s.errorsWanted = false;
             s.hintsWanted = false;
             s.errors = 2;
             s.hints = 2;
         },
         {0, 0, false}},
        {"limits of 0, identifiers wanted",
         [](HostAnswers& s) {
             // Both limits are 0, so nothing is listed despite four messages, and the identifier
             // question is reached and answered with yes.
             s.fehlerMax = {0, 0};
             s.hinweiseMax = {0, 0};
             s.errors = 2;
             s.hints = 2;
             s.identifiersWanted = true;
         },
         {0, 0, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostAnswers answers;
        c.configure(answers);
        FakeHost host(answers);
        const ValidationDecisions got = decideValidationResult(host.state(), resultFor(answers));
        EXPECT_EQ(got.errorsListed, c.want.errorsListed);
        EXPECT_EQ(got.hintsListed, c.want.hintsListed);
        EXPECT_EQ(got.identifiersShown, c.want.identifiersShown);
    }
}

}  // namespace
}  // namespace pelu2
