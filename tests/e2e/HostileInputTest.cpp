// Hostile payloads and a broken plugin set-up, driven through the tools as a user runs
// them: qern-host send and qern-xml read. Each must end with a status and a clear
// message, within a guard time (a hang is killed and reported) and a memory bound, never
// with a signal.

#include "tests/support/LoopbackListener.h"
#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <elf.h>
#include <link.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

const char* const kMarker = "GEHEIME-MARKE-5d21";
// Far more than a read of these payloads needs, far less than an expansion would take.
constexpr long kMemoryBoundKb = 512L * 1024;
constexpr int kGuardSeconds = 120;
const std::string kFinanzamt = QERN_EXAMPLES_DIR "/finanzamt.xml";
const std::string kLand = QERN_EXAMPLES_DIR "/land.xml";
const std::string kNoRecipient = QERN_EXAMPLES_DIR "/no-recipient.xml";

using qern::testing::slurp;
using qern::testing::ToolRun;

std::string tempPath(const std::string& name) {
    return ::testing::TempDir() + "qern-hostile-" + std::to_string(::getpid()) + "-" + name;
}

std::string writeFile(const std::string& name, const std::string& content) {
    std::string path = tempPath(name);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    return path;
}

// The guard kills what has not ended in time.
ToolRun runTool(const char* tool, const std::vector<std::string>& args,
                qern::testing::ToolOptions options = {}) {
    options.guard = std::chrono::seconds(kGuardSeconds);
    return qern::testing::runTool(tool, args, options);
}

ToolRun send(const std::vector<std::string>& args, const qern::testing::ToolOptions& options = {}) {
    return runTool(QERN_HOST_PATH, args, options);
}

ToolRun readXml(const std::vector<std::string>& args) {
    return runTool(QERN_XML_PATH, args);
}

using qern::testing::LoopbackListener;

const std::string kRecipientPath =
    "/Kovaro[1]/DatenTeil[1]/Nutzdatenblock[1]/NutzdatenHeader[1]/Empfaenger[1]";

std::string payload(const std::string& recipient, const std::string& prolog = "",
                    const std::string& headerAttribute = "") {
    return prolog + "<Kovaro><TransferHeader" + headerAttribute +
           "/><DatenTeil><Nutzdatenblock><NutzdatenHeader><Empfaenger id=\"F\">" + recipient +
           "</Empfaenger></NutzdatenHeader><Nutzdaten><M>x</M></Nutzdaten></Nutzdatenblock>"
           "</DatenTeil></Kovaro>";
}

void expectEnded(const ToolRun& run, long memoryBoundKb = kMemoryBoundKb) {
    EXPECT_FALSE(run.hung) << "killed after " << kGuardSeconds << " s";
    EXPECT_TRUE(run.exited) << "ended by signal " << run.status << "\n" << run.err;
    EXPECT_LT(run.maxRssKb, memoryBoundKb);
    EXPECT_EQ(run.out.find(kMarker), std::string::npos);
    EXPECT_EQ(run.err.find(kMarker), std::string::npos);
}

// The service refuses the payload and says why, under the payload's name.
void expectUnreadable(const std::string& file, const std::string& why) {
    const ToolRun run = send({"send", file});
    expectEnded(run);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("readNutzdaten: 610301006\n"), std::string::npos) << run.out;
    EXPECT_EQ(
        run.err.rfind("payload: " + file + "\nlog 4: Fehler beim Einlesen der XML-Daten: ", 0), 0u)
        << run.err;
    EXPECT_NE(run.err.find(why), std::string::npos) << run.err;
}

void expectSent(const ToolRun& run, long memoryBoundKb = kMemoryBoundKb) {
    expectEnded(run, memoryBoundKb);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("readNutzdaten: 0\nnutzdaten: EmpfaengerData: Empfaenger = 2801, "
                           "EmpfaengerId = F\nprepareTransfer: 0\n"),
              std::string::npos)
        << run.out;
}

void expectReadError(const ToolRun& run, const std::string& file, const std::string& why) {
    expectEnded(run);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, kRecipientPath + ": (not found)\n");
    EXPECT_EQ(
        run.err.rfind("error 3: " + file + ": Fehler bim Einlesen der XML-Daten in Zeile ", 0), 0u)
        << run.err;
    EXPECT_NE(run.err.find(why), std::string::npos) << run.err;
}

void expectReadValue(const ToolRun& run) {
    expectEnded(run);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kRecipientPath + ": 2801\n");
}

class HostileInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        secret_ = writeFile("secret.txt", kMarker);
#ifndef _WIN32
        fifo_ = tempPath("fifo");
        std::remove(fifo_.c_str());
        ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
#endif
    }
    void TearDown() override {
        std::remove(secret_.c_str());
        if (!fifo_.empty()) std::remove(fifo_.c_str());
    }

    // Every place an external entity or DTD could come from; a parser that opened the
    // FIFO would block, one that fetched the URL would connect. Windows has no FIFOs.
    std::vector<std::string> sources() const {
        std::vector<std::string> all{"file://" + secret_, listener_.url("x.dtd")};
        if (!fifo_.empty()) all.insert(all.end(), {fifo_, "file://" + fifo_});
        return all;
    }

    std::string secret_;
    std::string fifo_;
    LoopbackListener listener_;
};

TEST_F(HostileInputTest, ExternalEntitiesAreNeverFetched) {
    for (const auto& source : sources()) {
        SCOPED_TRACE(source);
        const std::string file = writeFile(
            "entity.xml",
            payload("&x;", "<?xml version=\"1.0\"?><!DOCTYPE Kovaro [<!ENTITY x SYSTEM \"" +
                               source + "\">]>"));
        expectUnreadable(file, "external entity");
        expectReadError(readXml({"read", file, kRecipientPath}), file, "external entity");
    }
    EXPECT_EQ(listener_.connections(), 0);
}

TEST_F(HostileInputTest, ExternalDtdsAreNeverLoaded) {
    for (const auto& source : sources()) {
        SCOPED_TRACE(source);
        const std::string file = writeFile(
            "dtd.xml",
            payload("2801", "<?xml version=\"1.0\"?><!DOCTYPE Kovaro SYSTEM \"" + source + "\">"));
        expectSent(send({"send", file}));
        expectReadValue(readXml({"read", file, kRecipientPath}));
        // A parameter entity that would pull the DTD in by reference.
        const std::string parameter = writeFile(
            "parameter.xml",
            payload("2801", "<?xml version=\"1.0\"?><!DOCTYPE Kovaro [<!ENTITY % p SYSTEM \"" +
                                source + "\"> %p;]>"));
        const ToolRun sent = send({"send", parameter});
        expectEnded(sent);
        EXPECT_TRUE(sent.status == 0 || sent.status == 1) << sent.err;
        expectEnded(readXml({"read", parameter, kRecipientPath}));
    }
    EXPECT_EQ(listener_.connections(), 0);
}

std::string repeated(const std::string& piece, int times) {
    std::string out;
    out.reserve(piece.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

TEST_F(HostileInputTest, BombsDeepNestingAndBadBytesEndWithAMessage) {
    std::string laughs = "<!ENTITY a0 \"lol\">";
    for (int i = 1; i <= 9; ++i) {
        laughs += "<!ENTITY a" + std::to_string(i) + " \"" +
                  repeated("&a" + std::to_string(i - 1) + ";", 10) + "\">";
    }
    const std::string big = std::string(60000, 'x');
    const struct {
        const char* name;
        std::string content;
        const char* why;  // in both tools' messages
    } cases[] = {
        {"exponential expansion", payload("&a9;", "<!DOCTYPE Kovaro [" + laughs + "]>"),
         "abgelehnt"},
        {"quadratic expansion",
         payload(repeated("&b;", 60000), "<!DOCTYPE Kovaro [<!ENTITY b \"" + big + "\">]>"),
         "abgelehnt"},
        {"a million elements deep",
         "<Kovaro>" + repeated("<a>", 1000000) + repeated("</a>", 1000000) + "</Kovaro>", "4096"},
        {"a NUL byte before the recipient",
         payload(std::string("28\0"
                             "01",
                             5)),
         "0x0"},
        {"a control byte",
         payload("28\x01"
                 "01"),
         "0x1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = writeFile("bomb.xml", c.content);
        expectUnreadable(file, c.why);
        expectReadError(readXml({"read", file, kRecipientPath}), file, c.why);
    }
}

TEST_F(HostileInputTest, EncodingsOtherThanTheDeclaredOrExpectedOne) {
    const std::string declaredUtf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const std::string badUtf8 = writeFile("bad-utf8.xml", payload("28\xC3\x28"
                                                                  "01",
                                                                  declaredUtf8));
    // The service decodes every payload as ISO-8859-15 and refuses another declaration.
    expectUnreadable(badUtf8, "Falsches Encoding der XML-Daten: \"UTF-8\"");
    const ToolRun read = readXml({"read", badUtf8, kRecipientPath});
    expectReadError(read, badUtf8, "2-byte sequence");
    // A byte that can't begin a sequence: the parser's message quotes it, a character that
    // ISO-8859-15 can't carry, and the read still ends with the parse error.
    const std::string startByte = writeFile("start-byte.xml", payload("28\xFF"
                                                                      "01",
                                                                      declaredUtf8));
    const ToolRun unreadable = readXml({"read", startByte, kRecipientPath});
    expectReadError(unreadable, startByte, "6-byte sequence");

    const std::string body = payload("2801", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>");
    std::string utf16;
    for (const char c : body) {
        utf16 += c;
        utf16 += '\0';
    }
    for (const std::string& bytes : {"\xFF\xFE" + utf16, utf16}) {
        SCOPED_TRACE(bytes.size() == utf16.size() ? "without byte-order mark"
                                                  : "with byte-order mark");
        const std::string file = writeFile("utf16.xml", bytes);
        expectUnreadable(file, "Zeile 1");
        expectReadValue(readXml({"read", file, kRecipientPath}));
        expectUnreadable(file, "");
    }
}

// Xerces holds an attribute value in 16-bit units, several copies of it while the start
// tag is scanned: the bound is a multiple of the value, not a constant.
TEST_F(HostileInputTest, AHundredMegabyteAttributeIsReadInBoundedMemory) {
    constexpr long boundKb = 15L * 100 * 1024;
    const std::string value(100u << 20, 'v');
    const std::string file =
        writeFile("huge-attribute.xml", payload("2801", "", " a=\"" + value + "\""));
    expectSent(send({"send", file}), boundKb);
    const ToolRun read = readXml({"read", file, "/Kovaro[1]/TransferHeader[1]/@a", kRecipientPath});
    expectEnded(read, boundKb);
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out,
              "/Kovaro[1]/TransferHeader[1]/@a: " + value + "\n" + kRecipientPath + ": 2801\n");
    std::remove(file.c_str());
}

// The sample's header ends with the recipient's end tag; the read stops there, so every
// cut after it still gives the recipient and every cut before it is unreadable.
TEST_F(HostileInputTest, APayloadCutAtEveryByte) {
    const std::string sample =
        payload("2801", "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\n");
    const std::size_t headerEnd =
        sample.find("</Empfaenger>") + std::string("</Empfaenger>").size();
    std::vector<std::string> args{"send"};
    for (std::size_t length = 0; length < sample.size(); ++length)
        args.push_back(
            writeFile("cut-" + std::to_string(length) + ".xml", sample.substr(0, length)));
    const ToolRun run = send(args);
    expectEnded(run);
    EXPECT_EQ(run.status, 1);
    for (std::size_t length = 0; length < sample.size(); ++length) {
        SCOPED_TRACE("cut at " + std::to_string(length));
        const std::string block = "payload: " + args[length + 1] + "\nreadNutzdaten: ";
        const auto at = run.out.find(block);
        ASSERT_NE(at, std::string::npos);
        const std::string status = run.out.substr(at + block.size(), 9);
        EXPECT_EQ(status, length >= headerEnd ? "0\nnutzdat" : "610301006");

        const ToolRun read = readXml({"read", args[length + 1], kRecipientPath});
        expectEnded(read);
        EXPECT_EQ(read.status, length >= headerEnd ? 0 : 1) << read.err;
        std::remove(args[length + 1].c_str());
    }
}

#ifdef _WIN32
const std::string kLibrarySuffix = ".dll";

// The image's headers up to its section table's end: what the loader reads before it maps
// the sections.
std::size_t headersSize(const std::string& image) {
    IMAGE_DOS_HEADER dos{};
    std::memcpy(&dos, image.data(), sizeof dos);
    IMAGE_FILE_HEADER header{};
    const auto fileHeaderAt = static_cast<std::size_t>(dos.e_lfanew) + sizeof(DWORD);
    std::memcpy(&header, image.data() + fileHeaderAt, sizeof header);
    return fileHeaderAt + sizeof header + header.SizeOfOptionalHeader +
           header.NumberOfSections * sizeof(IMAGE_SECTION_HEADER);
}

// Where the plugin's sections end in its file: a cut before that leaves the loader data to
// map that is not there.
std::size_t loadedExtent(const std::string& image) {
    const std::size_t tableEnd = headersSize(image);
    IMAGE_DOS_HEADER dos{};
    std::memcpy(&dos, image.data(), sizeof dos);
    IMAGE_FILE_HEADER header{};
    std::memcpy(&header, image.data() + dos.e_lfanew + sizeof(DWORD), sizeof header);
    std::uint64_t end = 0;
    for (unsigned i = 0; i < header.NumberOfSections; ++i) {
        IMAGE_SECTION_HEADER section{};
        std::memcpy(&section,
                    image.data() + tableEnd - (header.NumberOfSections - i) * sizeof section,
                    sizeof section);
        end = std::max<std::uint64_t>(
            end, std::uint64_t{section.PointerToRawData} + section.SizeOfRawData);
    }
    return static_cast<std::size_t>(end);
}
#else
const std::string kLibrarySuffix = ".so";

std::size_t headersSize(const std::string&) {
    return sizeof(Elf64_Ehdr);
}

// Where the plugin's loadable segments end in its file: a cut before that leaves the
// loader pages to map that are not there.
std::size_t loadedExtent(const std::string& image) {
    ElfW(Ehdr) header{};
    std::memcpy(&header, image.data(), sizeof header);
    std::uint64_t end = 0;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment{};
        std::memcpy(&segment, image.data() + header.e_phoff + i * sizeof segment, sizeof segment);
        if (segment.p_type == PT_LOAD) {
            end = std::max<std::uint64_t>(end, std::uint64_t{segment.p_offset} + segment.p_filesz);
        }
    }
    return static_cast<std::size_t>(end);
}
#endif

TEST(PluginFaultTest, ACorruptOrTruncatedPluginFileExitsWithThree) {
    const std::string real = slurp(QERN_PLUGIN_PATH);
    ASSERT_GT(real.size(), 4096u);
    const std::size_t extent = loadedExtent(real);
    ASSERT_GT(extent, 8192u);
    ASSERT_LE(extent, real.size());
    const struct {
        std::string name;
        std::string content;
        // Refused by the host before the system's loader sees it; unset where the layout
        // decides (the scrambled bytes are the 32-bit ELF file's segment table).
        std::optional<bool> cutShort;
    } cases[] = {
        {"empty", "", false},
        {"text", "not a shared library\n", false},
        {"header-only", real.substr(0, headersSize(real)), true},
        {"cut-at-4096", real.substr(0, 4096), true},
        {"cut-in-the-code", real.substr(0, extent / 2), true},
        {"cut-before-the-end", real.substr(0, extent - 1), true},
        {"scrambled", real.substr(0, 64) + std::string(real.size() - 64, '\x5A'), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = writeFile(c.name + kLibrarySuffix, c.content);
        for (const char* command : {"info", "send"}) {
            std::vector<std::string> args{"--plugin", file, command};
            if (std::string(command) == "send") args.emplace_back(kLand);
            const ToolRun run = send(args);
            expectEnded(run);
            EXPECT_EQ(run.status, 3);
            EXPECT_EQ(run.out, "");
            const std::string refused = "qern-host: cannot load plugin " + file + ": ";
            EXPECT_EQ(run.err.rfind(refused, 0), 0u) << run.err;
            const std::string cut =
                refused + "file cut short (" + std::to_string(c.content.size()) + " bytes, its ";
            if (c.cutShort) {
                EXPECT_EQ(run.err.rfind(cut, 0) == 0, *c.cutShort) << run.err;
            }
        }
        std::remove(file.c_str());
    }
    const ToolRun directory = send({"--plugin", ::testing::TempDir(), "info"});
    expectEnded(directory);
    EXPECT_EQ(directory.status, 3) << directory.err;
}

// Plugins built to break the contract in one way each. The first case shows that the fake
// works where it keeps to the contract.
TEST(PluginFaultTest, APluginThatBreaksTheContractExitsWithThreeNamingTheEntryPoint) {
    const std::string registered =
        "product version: 1, 0, 0, 0\nfile version: 1, 0, 0, 0\ninterface version: 22.0.0.0\n"
        "plugin types: 2\n"
        "factory: 4 qern_plugin_get_processing_info_service KovaroDatenbereitstellung\n"
        "factory: 2 qern_plugin_get_kovarodataprocessing_service KovaroDatenbereitstellung\n"
        "factory: 1 qern_plugin_get_selectlistservice_kovarodatenbereitstellung "
        "KovaroDatenbereitstellung\n"
        "factory: 7 qern_plugin_get_schema_resolver_service_datenbereitstellung "
        "KovaroDatenbereitstellung\n";
    const std::string notStd = " threw an exception that is not a std::exception\n";
    const struct {
        const char* plugin;
        const char* command;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {QERN_FAKE_READ_THROWS_PATH, "info", 0,
         registered + "property: verfahren=KovaroDatenbereitstellung\n", ""},
        {QERN_FAKE_NULL_SERVICES_PATH, "info", 3, registered,
         "qern-host: the plugin's qern_plugin_get_processing_info_service returned no service\n"},
        {QERN_FAKE_NULL_SERVICES_PATH, "send", 3, "",
         "qern-host: the plugin's qern_plugin_get_kovarodataprocessing_service returned no "
         "service\n"},
        {QERN_FAKE_INITIALIZE_THROWS_PATH, "info", 3, "",
         "qern-host: the plugin's qern_plugin2_initialize" + notStd},
        {QERN_FAKE_INITIALIZE_THROWS_PATH, "send", 3, "",
         "qern-host: the plugin's qern_plugin2_initialize" + notStd},
        {QERN_FAKE_READ_THROWS_PATH, "send", 3, "payload: " + kLand + "\n",
         "payload: " + kLand + "\nqern-host: the plugin's readNutzdaten" + notStd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.plugin) + " " + c.command);
        std::vector<std::string> args{"--plugin", c.plugin, c.command};
        if (std::string(c.command) == "send") args.push_back(kLand);
        const ToolRun run = send(args);
        expectEnded(run);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

TEST(PluginFaultTest, ALandTableThatCantBeReadExitsWithTwo) {
    const struct {
        const char* name;
        std::string content;
        std::string message;  // after "qern-host: bad Land table: FILE"
    } cases[] = {
        {"letters.csv", "AB;08;Baden-Wuerttemberg\n", ":1: "},
        {"binary.csv",
         std::string("\x7F"
                     "ELF\0\0\x01\x02;;;\n",
                     12),
         ":1: "},
        {"too-many.csv", "28;08;Baden-Wuerttemberg;extra\n", ":1: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = writeFile(c.name, c.content);
        const ToolRun run = send({"--land-table", file, "send", kFinanzamt});
        expectEnded(run);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("qern-host: bad Land table: " + file + c.message, 0), 0u)
            << run.err;
        std::remove(file.c_str());
    }
    // A folder opens but cannot be read.
    const ToolRun folder = send({"--land-table", ::testing::TempDir(), "send", kFinanzamt});
    expectEnded(folder);
    EXPECT_EQ(folder.status, 2) << folder.err;
    EXPECT_EQ(folder.err.rfind("qern-host: bad Land table: " + ::testing::TempDir(), 0), 0u)
        << folder.err;
}

// The load option prints the first round as a plain send does, then only the figures;
// the figures themselves are measured, not asserted.
TEST(RepeatTest, RepeatedSendsPrintTheFirstRoundAndTheMemoryFigures) {
    const ToolRun run = send({"--repeat", "12", "send", kLand, kNoRecipient});
    expectEnded(run);
    EXPECT_EQ(run.status, 1);
    const std::string first = run.out.substr(0, run.out.find("repeat: "));
    EXPECT_EQ(first.rfind("payload: " + kLand + "\nreadNutzdaten: 0\n", 0), 0u) << first;
    EXPECT_NE(first.find("payload: " + kNoRecipient + "\nreadNutzdaten: 610301001\n"),
              std::string::npos)
        << first;
    const std::string figures = run.out.substr(first.size());
    for (const char* after : {"1", "10"}) {
        EXPECT_NE(figures.find(std::string("repeat: resident memory after ") + after +
                               " transmissions: "),
                  std::string::npos)
            << figures;
    }
    EXPECT_NE(figures.find("repeat: 24 transmissions in "), std::string::npos) << figures;
    EXPECT_EQ(figures.find("payload: "), std::string::npos) << figures;
    // The messages too are the first round's only, under their payload's name.
    EXPECT_EQ(run.err, "payload: " + kNoRecipient +
                           "\nlog 4: Empfaenger-Element konnte im NutzdatenHeader nicht gefunden "
                           "werden\n");

    for (const char* count : {"0", "-3", "x", ""}) {
        SCOPED_TRACE(count);
        const ToolRun bad = send({"--repeat", count, "send", kLand});
        EXPECT_EQ(bad.status, 2);
        EXPECT_EQ(
            bad.err.substr(0, bad.err.find('\n')),
            std::string("qern-host: --repeat wants a count of at least 1, not \"") + count + "\"");
    }
}

// The figure that a `--repeat` run printed after `after` transmissions, or at its end for an
// empty `after`; -1 when it is missing.
long residentKib(const std::string& out, const std::string& after) {
    const std::string label = after.empty()
                                  ? std::string("; resident memory ")
                                  : "repeat: resident memory after " + after + " transmissions: ";
    const auto at = out.find(label);
    return at == std::string::npos ? -1 : std::atol(out.c_str() + at + label.size());
}

// A sender may send a payload that the parser refuses as often as it likes: whatever the
// parser had built for it must be given back, or the host's process grows with every
// transmission. Xerces loses the content models that it had built for these declarations.
TEST(RepeatTest, FaultyDeclarationsSentAgainAndAgainKeepResidentMemoryFlat) {
    std::string names;
    for (int i = 0; i < 200; ++i)
        names += "a" + std::to_string(i) + ",";
    const std::string prolog = "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>";
    const std::vector<std::string> declarations = {
        "<!ELEMENT doc ((#PCDATA))>",
        "<!ELEMENT doc (a, (b, c), (d, (e, f) | g))?>",
        "<!ELEMENT Kovaro (" + names + "(d, (e, f) | g))>",
    };
    std::vector<std::string> files;
    for (std::size_t i = 0; i < declarations.size(); ++i) {
        files.push_back(
            writeFile("declaration-" + std::to_string(i) + ".xml",
                      payload("2801", prolog + "<!DOCTYPE Kovaro [" + declarations[i] + "]>")));
    }
    std::vector<std::string> args{"--repeat", "1500", "send", kFinanzamt};
    args.insert(args.end(), files.begin(), files.end());
    // Under the address sanitizer freed blocks wait in its quarantine, which would count as
    // growth; without it the variable does nothing.
    const char* const sanitizer = std::getenv("ASAN_OPTIONS");
    qern::testing::ToolOptions options;
    options.environment = {
        {"ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") + ":quarantine_size_mb=0"}};
    const ToolRun run = send(args, options);
    for (const auto& file : files)
        std::remove(file.c_str());

    expectEnded(run);
    EXPECT_EQ(run.status, 1);
    const std::string first = run.out.substr(0, run.out.find("repeat: "));
    EXPECT_EQ(first.rfind("payload: " + kFinanzamt + "\nreadNutzdaten: 0\n", 0), 0u) << first;
    for (const auto& file : files) {
        EXPECT_NE(first.find("payload: " + file + "\nreadNutzdaten: 610301006\n"),
                  std::string::npos)
            << first;
    }
    // Losing what the longest declaration had built, each of its nearly 1,500 refusals after
    // the first hundred transmissions added some 60 KiB: about 90 MiB in all.
    const long early = residentKib(run.out, "100");
    const long last = residentKib(run.out, "");
    ASSERT_GT(early, 0) << run.out;
    ASSERT_GT(last, 0) << run.out;
    EXPECT_LT(last - early, 16L * 1024) << run.out.substr(first.size());
}

}  // namespace
