// Fails every allocation of an operation in turn, the first, the second, and so on until
// the operation no longer reaches the failing one. Each run must either give the same
// outcome as a run without failure, or end in std::bad_alloc; the sanitizer builds add
// that nothing leaks on the way out.

#include "tests/alloc/FailingAllocator.h"

#include "host/HostSettings.h"
#include "host/HostTransfer.h"
#include "host/Loggers.h"
#include "host/RecipientResolver.h"
#include "host/ServiceCompanion.h"
#include "plugin/MakeService.h"
#include "plugin/NdhProcessingService.h"
#include "plugin/ProcessingInfoService.h"
#include "plugin/SchemaResolverService.h"
#include "plugin/SelectEmptyListService.h"
#include "util/xml/XmlErrors.h"
#include "util/xml/detail/TrackingMemoryManager.h"
#include "validation/ValidationResultReader.h"
#include "validation/ValidationResultWriter.h"
#include "validation/XmlError.h"

#include <gtest/gtest.h>

#include <xercesc/util/OutOfMemoryException.hpp>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <string>

// What the parsers lose when they run out of memory comes from memory managers that give
// it all back with them, and is checked here like every block of the plugin's own code.
// The one loss left is ICU's: when Xerces runs out of memory while it makes a transcoder,
// the ICU converter it had opened for it, with memory of ICU's own, is never closed.
// Looked up by name at exit: it must stay visible though the build hides symbols.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the sanitizer runtime's own hook
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libicuuc\n";
}

namespace {

using namespace qern::plugin2;

struct Operation {
    std::function<void()> prepare;  // not failed
    std::function<void()> call;     // every allocation failed in turn
    std::function<std::string()> outcome;
    std::function<void()> cleanUp;  // not failed
};

struct Counts {
    std::size_t allocations = 0;
    std::size_t badAllocs = 0;
};

Counts failEachAllocationInTurn(const Operation& op) {
    op.prepare();
    op.call();
    const std::string expected = op.outcome();
    op.cleanUp();

    Counts counts;
    for (std::size_t n = 1;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        op.prepare();
        bool threw = false;
        std::string message;
        qern::testing::armAllocationFailure(n);
        try {
            op.call();
        } catch (const std::bad_alloc& e) {
            threw = true;
            message = e.what();
        } catch (...) {
            qern::testing::disarmAllocationFailure();
            ADD_FAILURE() << "a failed allocation ended in another exception";
            op.cleanUp();
            return counts;
        }
        const bool reached = qern::testing::disarmAllocationFailure();
        if (threw) {
            EXPECT_TRUE(reached);
            EXPECT_TRUE(message == "std::bad_alloc" || message == "bad allocation") << message;
            ++counts.badAllocs;
        } else {
            // Served without the failing allocation, or recovered from it: nothing may
            // show the difference.
            EXPECT_EQ(op.outcome(), expected);
        }
        op.cleanUp();
        if (!reached) {
            counts.allocations = n - 1;
            return counts;
        }
        if (::testing::Test::HasFailure()) return counts;
    }
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string example(const char* name) {
    return std::string(QERN_EXAMPLES_DIR "/") + name;
}

std::string statusLine(iface::Status status, const host::RecordingLogger& logger) {
    std::string text = "status " + std::to_string(status);
    for (const auto& entry : logger.entries())
        text += "\nlog " + std::to_string(entry.level) + ": " + entry.text;
    return text;
}

// A fresh service and transfer per run, as the host makes them.
class DataProcessing {
public:
    explicit DataProcessing(std::string payload) : payload_(std::move(payload)) {}

    void start() {
        logger_ = std::make_unique<host::RecordingLogger>();
        service_ = std::make_unique<pelu2::NdhProcessingService>(logger_.get(),
                                                                 new host::ServiceCompanion());
        transfer_ = std::make_unique<host::HostTransfer>(payload_);
        status_ = -1;
        out_.clear();
    }
    void read() { status_ = service_->readNutzdaten(transfer_.get(), none_); }
    void prepare() {
        status_ = service_->prepareTransfer(transfer_.get(), &resolver_, none_, out_);
    }
    std::string outcome() const {
        std::string text = statusLine(status_, *logger_);
        if (const auto* data = transfer_->nutzdaten()) {
            host::RecordingLogger capture;
            data->logTo(capture);
            text += "\nnutzdaten " + capture.entries().at(0).text;
        }
        const auto& state = transfer_->peekState();
        if (state.empfaenger()) text += "\nempfaenger " + *state.empfaenger();
        return text + "\nout " + out_;
    }
    void stop() {
        service_.reset();
        transfer_.reset();
        logger_.reset();
    }

private:
    std::string payload_;
    const std::string none_;
    host::RecipientResolver resolver_{{{28, {"08", "Baden-Wuerttemberg"}}}};
    std::unique_ptr<host::RecordingLogger> logger_;
    std::unique_ptr<pelu2::NdhProcessingService> service_;
    std::unique_ptr<host::HostTransfer> transfer_;
    iface::Status status_ = -1;
    std::string out_;
};

// Xerces expects its own exception from a memory manager that has no memory left, and
// turns only that into its out-of-memory handling.
TEST(AllocationFailureTest, ATrackingManagerRaisesXercesOutOfMemory) {
    qern::util::xml::TrackingMemoryManager manager;
    void* kept = manager.allocate(16);
    qern::testing::armAllocationFailure(1);
    EXPECT_THROW(manager.allocate(16), xercesc::OutOfMemoryException);
    EXPECT_TRUE(qern::testing::disarmAllocationFailure());
    EXPECT_EQ(manager.liveBlocks(), 1u);
    EXPECT_EQ(manager.liveBytes(), 16u);
    manager.deallocate(kept);
}

TEST(AllocationFailureTest, ReadNutzdatenFailsCleanly) {
    for (const char* file :
         {"finanzamt.xml", "no-recipient-kind.xml", "not-well-formed.xml", "wrong-encoding.xml"}) {
        SCOPED_TRACE(file);
        DataProcessing run(slurp(example(file)));
        const Counts counts =
            failEachAllocationInTurn({[&] { run.start(); }, [&] { run.read(); },
                                      [&] { return run.outcome(); }, [&] { run.stop(); }});
        EXPECT_GT(counts.allocations, 0u);
        EXPECT_GT(counts.badAllocs, 0u);
    }
}

TEST(AllocationFailureTest, PrepareTransferFailsCleanly) {
    for (const char* file : {"finanzamt.xml", "land.xml", "unknown-tax-office.xml"}) {
        SCOPED_TRACE(file);
        DataProcessing run(slurp(example(file)));
        const Counts counts = failEachAllocationInTurn(
            {[&] {
                 run.start();
                 run.read();
             },
             [&] { run.prepare(); }, [&] { return run.outcome(); }, [&] { run.stop(); }});
        EXPECT_GT(counts.allocations, 0u);
    }
}

// A factory owns the companion from its call on, so every run, made or refused, must
// destroy it exactly once; a refused one must not leave a half-made service behind.
TEST(AllocationFailureTest, ServiceCreationFailsCleanly) {
    using Make = std::function<iface::IRegexPluginService*(iface::ServiceCompanion*)>;
    const struct Case {
        const char* service;
        Make make;
    } cases[] = {
        {"processing info",
         [](iface::ServiceCompanion* companion) {
             return pelu2::ProcessingInfoService::create(companion);
         }},
        {"data processing",
         [](iface::ServiceCompanion* companion) {
             return pelu2::makeService<pelu2::NdhProcessingService>(nullptr, companion);
         }},
        {"select list",
         [](iface::ServiceCompanion* companion) {
             return pelu2::makeService<pelu2::SelectEmptyListService>(nullptr, companion);
         }},
        {"schema resolver",
         [](iface::ServiceCompanion* companion) {
             return pelu2::makeService<qern::datenbereitstellung::SchemaResolverService>(nullptr,
                                                                                         companion);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.service);
        int destroyed = 0;
        host::ServiceCompanion* companion = nullptr;
        std::unique_ptr<iface::IRegexPluginService> service;
        const Counts counts = failEachAllocationInTurn(
            {[&] {
                 destroyed = 0;
                 companion = new host::ServiceCompanion(&destroyed);
             },
             [&] { service.reset(c.make(companion)); },
             [&] {
                 std::string properties;
                 if (auto* info = dynamic_cast<iface::IProcessingInfoService*>(service.get()))
                     info->getProcessingInfo(properties);
                 return (service->companion() == companion ? "own companion " : "other ") +
                        properties;
             },
             [&] {
                 service.reset();
                 EXPECT_EQ(destroyed, 1);
             }});
        EXPECT_GT(counts.badAllocs, 0u);
    }
}

const std::string resultDocument =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\r\n"
    "<QernBearbeiteVorgang xmlns=\"http://" QERN_NAMESPACE_HOST
    "/QernXML/1.0/QernBearbeiteVorgang\">\r\n"
    "\t<FehlerRegelpruefung>\r\n\t\t<Nutzdatenticket>-</Nutzdatenticket>\r\n"
    "\t\t<Feldidentifikator>F1</Feldidentifikator>\r\n\t\t<Text>a&lt;b</Text>\r\n"
    "\t</FehlerRegelpruefung>\r\n"
    "\t<Hinweis>\r\n\t\t<Nutzdatenticket>7</Nutzdatenticket>\r\n"
    "\t\t<FachlicheHinweisId>H2</FachlicheHinweisId>\r\n\t</Hinweis>\r\n"
    "\t<Hinweis>\r\n\t\t<Text><![CDATA[x]]>y</Text>\r\n\t</Hinweis>\r\n"
    "</QernBearbeiteVorgang>";

std::string describe(const pelu2::ValidationResult& result) {
    std::string text;
    for (const auto* list : {&result.errors, &result.hints}) {
        text += "[";
        for (const auto& message : *list) {
            for (const auto& field : pelu2::validationFields)
                text += message.*field.member + "|";
        }
        text += "]";
    }
    return text;
}

TEST(AllocationFailureTest, ReadValidationResultFailsCleanly) {
    for (const std::string& text : {resultDocument, std::string("kein XML")}) {
        SCOPED_TRACE(text.substr(0, 20));
        pelu2::ValidationResult read;
        bool refused = false;
        const auto reset = [&] {
            read = pelu2::ValidationResult();
            refused = false;
        };
        const Counts counts = failEachAllocationInTurn(
            {reset,
             [&] {
                 try {
                     read = pelu2::readValidationResult(text);
                 } catch (const pelu2::XmlError&) {
                     refused = true;
                 }
             },
             [&] { return refused ? std::string("XmlError") : describe(read); }, reset});
        EXPECT_GT(counts.allocations, 0u);
    }
}

TEST(AllocationFailureTest, WriteValidationResultFailsCleanly) {
    host::HostSettings settings;
    settings.set("validieren.fehler_max", 2);
    host::HintPolicy policy(true);
    const host::HostFactoryFuncs funcs(&settings, &policy);
    pelu2::ValidationResult result;
    for (int i = 0; i < 3; ++i) {
        pelu2::ValidationMessage message;
        message.feldidentifikator = "F" + std::to_string(i);
        message.text = "a<b & \"c\"";
        result.errors.push_back(message);
        result.hints.push_back(message);
    }
    std::unique_ptr<host::TransferState> state;
    std::string out;
    const Counts counts =
        failEachAllocationInTurn({[&] {
                                      state = std::make_unique<host::TransferState>();
                                      out.clear();
                                  },
                                  [&] { out = pelu2::writeValidationResult(*state, result); },
                                  [&] { return out; }, [&] { state.reset(); }});
    EXPECT_GT(counts.allocations, 0u);
}

// The first read of a process also sets up the XML platform, the shared transcoder and
// the fragment parser, each once per process, so every case runs in a child of its own.
// Whatever the failed allocation was, the next read in that process works, or, when the
// platform itself could not be set up (Xerces can neither finish nor undo that), fails
// again with std::bad_alloc or the set-up error with the transcoder's "StrX Internal Error";
// it never crashes and never ends the process.
constexpr int kUsable = 0;
constexpr int kRefusedAgain = 2;
constexpr int kOtherException = 3;

bool platformRefused(const std::runtime_error& e) {
    return dynamic_cast<const qern::util::xml::XmlSetupError*>(&e) != nullptr &&
           std::string(e.what()) ==
               "StrX Internal Error: Could not create ISO-8859-15-std::string transcoder.";
}

// How many allocations the process's first read makes, none of them failed; called in a
// fresh process, so that nothing was set up before.
std::size_t allocationsOfAFirstRead(const std::string& payload) {
    qern::testing::armAllocationFailure(static_cast<std::size_t>(-1));
    DataProcessing run(payload);
    run.start();
    run.read();
    const std::size_t used = qern::testing::allocationsSinceArmed();
    qern::testing::disarmAllocationFailure();
    return used;
}

int readAfterAFailedFirstRead(const std::string& payload, std::size_t failAt) {
    DataProcessing run(payload);
    run.start();
    qern::testing::armAllocationFailure(failAt);
    try {
        run.read();
    } catch (const std::bad_alloc&) {
    } catch (const std::runtime_error& e) {
        if (!platformRefused(e)) return kOtherException;
    }
    qern::testing::disarmAllocationFailure();
    run.stop();
    run.start();
    try {
        run.read();
    } catch (const std::bad_alloc&) {
        return kRefusedAgain;
    } catch (const std::runtime_error& e) {
        return platformRefused(e) ? kRefusedAgain : kOtherException;
    }
    const bool works =
        run.outcome().rfind("status 0\nnutzdaten EmpfaengerData: Empfaenger = 2801", 0) == 0;
    run.stop();
    return works ? kUsable : 1;
}

#ifdef _WIN32

// Windows has no fork: the program runs this one test again in a new process, and the
// environment tells the new process what it is to do there: "count" the allocations of a
// first read, or fail the one with the number given.
constexpr const char* kChildRole = "QERN_ALLOC_CHILD_ROLE";

int playChildRole(const std::string& payload, const std::string& role) {
    if (role != "count") return readAfterAFailedFirstRead(payload, std::stoul(role));
    return static_cast<int>(allocationsOfAFirstRead(payload));
}

std::wstring wide(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

// The exit code of the child that plays `role`; a crash shows as an NTSTATUS code.
DWORD runChild(const std::string& role) {
    std::wstring self(MAX_PATH, L'\0');
    self.resize(::GetModuleFileNameW(nullptr, self.data(), MAX_PATH));
    const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
    std::wstring commandLine = L"\"" + self + L"\" --gtest_filter=" + wide(test.test_suite_name()) +
                               L"." + wide(test.name());
    ::SetEnvironmentVariableA(kChildRole, role.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    const BOOL started = ::CreateProcessW(self.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                          0, nullptr, nullptr, &startup, &child);
    ::SetEnvironmentVariableA(kChildRole, nullptr);
    if (!started) {
        ADD_FAILURE() << "CreateProcessW failed: " << ::GetLastError();
        return ~DWORD{0};
    }
    ::WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = ~DWORD{0};
    ::GetExitCodeProcess(child.hProcess, &code);
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);
    return code;
}

TEST(AllocationFailureTest, AFailedFirstReadNeverLeavesABrokenProcess) {
    const std::string payload = slurp(example("finanzamt.xml"));
    if (const char* role = std::getenv(kChildRole)) {
        std::fflush(nullptr);
        std::_Exit(playChildRole(payload, role));
    }
    // How many allocations the first read makes, counted in a child that fails none.
    const DWORD total = runChild("count");
    ASSERT_LT(total, 0xC0000000u) << std::hex << "ended by exception 0x" << total;
    ASSERT_GT(total, 100u);

    // A child per allocation would be thousands of processes; a prime stride still
    // reaches every stage of the set-up.
    int usable = 0;
    for (std::size_t n = 1; n <= total; n += 7) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(total));
        const DWORD outcome = runChild(std::to_string(n));
        EXPECT_TRUE(outcome == kUsable || outcome == kRefusedAgain) << std::hex << outcome;
        if (outcome == kUsable) ++usable;
    }
    // Past the platform's own set-up, a process recovers.
    EXPECT_GT(usable, 0);
}

#else

TEST(AllocationFailureTest, AFailedFirstReadNeverLeavesABrokenProcess) {
    const std::string payload = slurp(example("finanzamt.xml"));
    // How many allocations the first read makes, counted in a child that fails none.
    int counted[2];
    ASSERT_EQ(::pipe(counted), 0);
    if (::fork() == 0) {
        const std::size_t used = allocationsOfAFirstRead(payload);
        ::_exit(::write(counted[1], &used, sizeof used) == sizeof used ? 0 : 1);
    }
    std::size_t total = 0;
    ASSERT_EQ(::read(counted[0], &total, sizeof total), static_cast<ssize_t>(sizeof total));
    ::wait(nullptr);
    ::close(counted[0]);
    ::close(counted[1]);
    ASSERT_GT(total, 100u);

    // A child per allocation would be thousands of processes; a prime stride still
    // reaches every stage of the set-up.
    int usable = 0;
    for (std::size_t n = 1; n <= total; n += 7) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(total));
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) ::_exit(readAfterAFailedFirstRead(payload, n));
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        const int outcome = WEXITSTATUS(status);
        EXPECT_TRUE(outcome == kUsable || outcome == kRefusedAgain) << outcome;
        if (outcome == kUsable) ++usable;
    }
    // Past the platform's own set-up, a process recovers.
    EXPECT_GT(usable, 0);
}

#endif

}  // namespace
