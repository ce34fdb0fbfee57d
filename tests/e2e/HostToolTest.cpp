// Runs the qern-host tool as a user does and checks what it prints and answers.

#include "tests/e2e/SuccessDocument.h"
#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using qern::plugin2::host::successDocument;

using qern::testing::ScratchDir;
using qern::testing::slurp;
using qern::testing::ToolRun;

// Binds the shared runner to the qern-host binary that the build names. The result carries the
// exit status, both output streams and the peak memory, which the tests below compare mostly as
// whole texts.
ToolRun runTool(const std::vector<std::string>& args) {
    return qern::testing::runTool(QERN_HOST_PATH, args);
}

// The sample payloads by absolute path, so that no test depends on its working directory.
std::string example(const std::string& name) {
    return QERN_EXAMPLES_DIR "/" + name;
}

TEST(HostToolTest, InfoPrintsVersionsFactoriesAndProperties) {
    const ToolRun run = runTool({"info"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The whole text is compared, so the order counts too: versions, plugin types, the factories
    // as the plugin registers them, then the properties by name. A factory line gives the kind,
    // the function and the procedure.
    EXPECT_EQ(run.out,
              "product version: 23, 2, 6, 0\n"
              "file version: 2015, 11, 8, 0\n"
              "interface version: 22.0.0.0\n"
              "plugin types: 2\n"
              "factory: 4 qern_plugin_get_processing_info_service KovaroDatenbereitstellung\n"
              "factory: 2 qern_plugin_get_kovarodataprocessing_service KovaroDatenbereitstellung\n"
              "factory: 1 qern_plugin_get_selectlistservice_kovarodatenbereitstellung "
              "KovaroDatenbereitstellung\n"
              "factory: 7 qern_plugin_get_schema_resolver_service_datenbereitstellung "
              "KovaroDatenbereitstellung\n"
              "property: allowAuthenticatedOfflineTransmission=true\n"
              "property: allowAuthenticatedTransmission=true\n"
              "property: allowNonAuthenticatedTransmission=true\n"
              "property: allowPartialAuthenticatedOfflineTransmission=true\n"
              "property: allowPartialAuthenticatedTransmission=true\n"
              "property: allowPrinting=false\n"
              "property: allowPruefeHinweise=true\n"
              "property: allowQernCheckXml=false\n"
              "property: isBetaVersion=false\n"
              "property: verfahren=KovaroDatenbereitstellung\n");
}

// What send prints for one payload that passes every step. The kind and value are what
// readNutzdaten found, routed is the recipient after prepareTransfer: finanzamt.xml has F and 2801
// and is routed to 08, while land.xml has L and 09 and keeps 09. The final recipient kind is L in
// both cases, so it is fixed here, as are the two zero statuses; a failing payload needs its own
// text.
std::string sent(const std::string& file, const std::string& kind, const std::string& value,
                 const std::string& routed) {
    return "payload: " + file +
           "\n"
           "readNutzdaten: 0\n"
           "nutzdaten: EmpfaengerData: Empfaenger = " +
           value + ", EmpfaengerId = " + kind +
           "\n"
           "prepareTransfer: 0\n"
           "empfaenger: " +
           routed +
           "\n"
           "empfaengerId: L\n"
           "result:\n" +
           successDocument + "\n";
}

TEST(HostToolTest, SendReportsEveryStepOfTheSamplePayloads) {
    // Where the output stops shows which step refused. Without a readable recipient readNutzdaten
    // fails and no nutzdaten line follows; the unknown office 9901 is read without complaint and
    // fails only in prepareTransfer, which looks for its Land. A refusal gives exit status 1, and
    // the plugin's message goes to the error stream.
    const struct {
        std::string file;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {example("finanzamt.xml"), 0, sent(example("finanzamt.xml"), "F", "2801", "08"), ""},
        {example("land.xml"), 0, sent(example("land.xml"), "L", "09", "09"), ""},
        {example("unknown-tax-office.xml"), 1,
         "payload: " + example("unknown-tax-office.xml") +
             "\nreadNutzdaten: 0\n"
             "nutzdaten: EmpfaengerData: Empfaenger = 9901, EmpfaengerId = F\n"
             "prepareTransfer: 610001038\n",
         // The terminal gets UTF-8.
         "log 4: Konnte kein Bundesland aus der Bundesfinanzamtnummer im NutzdatenHeader "
         "bestimmen. Bundesfinanzamtnummer ung\xC3\xBCltig oder unbekannt\n"},
        {example("no-recipient.xml"), 1,
         "payload: " + example("no-recipient.xml") + "\nreadNutzdaten: 610301001\n",
         "log 4: Empfaenger-Element konnte im NutzdatenHeader nicht gefunden werden\n"},
        {example("no-recipient-kind.xml"), 1,
         "payload: " + example("no-recipient-kind.xml") + "\nreadNutzdaten: 610301001\n",
         "log 4: EmpfaengerId-Attribut konnte im NutzdatenHeader nicht gefunden werden\n"},
        {example("wrong-encoding.xml"), 1,
         "payload: " + example("wrong-encoding.xml") + "\nreadNutzdaten: 610301006\n",
         "log 4: Fehler beim Einlesen der XML-Daten: Falsches Encoding der XML-Daten: "
         "\"UTF-8\". Erwartetes Encoding ist \"ISO-8859-15\"\n"},
        {example("not-well-formed.xml"), 1,
         "payload: " + example("not-well-formed.xml") + "\nreadNutzdaten: 610301006\n",
         "log 4: Fehler beim Einlesen der XML-Daten: Fehler bim Einlesen der XML-Daten in "
         "Zeile 13 Spalte 34. Nachricht: \"expected end of tag 'Empfaenger'\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // One run per payload, so that a status or message can't come from a neighbour.
        const ToolRun run = runTool({"send", c.file});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        // A payload's messages stand under a heading that names it.
        EXPECT_EQ(run.err, c.err.empty() ? "" : "payload: " + c.file + "\n" + c.err);
    }
}

TEST(HostToolTest, EachPayloadsMessagesStandUnderItsName) {
    const std::string refused = example("no-recipient.xml");
    const std::string unrouted = example("unknown-tax-office.xml");
    // The refused payload stands at both ends to show that a file sent twice gets its heading
    // twice. land.xml in between causes no message and so leaves no heading in the error stream.
    const ToolRun run = runTool({"send", refused, example("land.xml"), unrouted, refused});
    // One refusal is enough for status 1, though the payloads after it are still sent.
    EXPECT_EQ(run.status, 1);
    const std::string missing =
        "log 4: Empfaenger-Element konnte im NutzdatenHeader nicht gefunden werden\n";
    EXPECT_EQ(run.err, "payload: " + refused + "\n" + missing + "payload: " + unrouted +
                           "\n"
                           "log 4: Konnte kein Bundesland aus der Bundesfinanzamtnummer im "
                           "NutzdatenHeader bestimmen. Bundesfinanzamtnummer ung\xC3\xBCltig "
                           "oder unbekannt\n"
                           "payload: " +
                           refused + "\n" + missing);
}

TEST(HostToolTest, OneServiceKeepsTheFirstRecipientForAllPayloads) {
    // By default the second payload is read afresh: it reports F and 2801 and is routed to 08.
    const ToolRun fresh = runTool({"send", example("land.xml"), example("finanzamt.xml")});
    EXPECT_EQ(fresh.status, 0);
    EXPECT_EQ(fresh.out, sent(example("land.xml"), "L", "09", "09") +
                             sent(example("finanzamt.xml"), "F", "2801", "08"));
    // With a shared service the recipient of land.xml stays in place, so finanzamt.xml reports L
    // and 09 and goes to 09 under its own heading. The order matters: a first payload with the
    // same recipient as the second would hide the difference.
    const ToolRun shared =
        runTool({"--one-service", "send", example("land.xml"), example("finanzamt.xml")});
    EXPECT_EQ(shared.status, 0);
    EXPECT_EQ(shared.out, sent(example("land.xml"), "L", "09", "09") +
                              sent(example("finanzamt.xml"), "L", "09", "09"));
}

// With an external DTD that is never loaded an undeclared entity is no parse error; the
// value's resolution then fails, and its exception reaches the host.
constexpr char kUnresolvable[] =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><!DOCTYPE Kovaro SYSTEM \"never.dtd\">"
    "<Kovaro><DatenTeil><Nutzdatenblock><NutzdatenHeader><Empfaenger id=\"F\">&nbsp;2801"
    "</Empfaenger></NutzdatenHeader></Nutzdatenblock></DatenTeil></Kovaro>";

TEST(HostToolTest, AnExceptionFromThePluginFailsOnlyItsPayload) {
    const ScratchDir scratch;
    // The bad payload goes first, so that the good one after it proves that the host carries on.
    const std::string bad = scratch.write("unresolvable.xml", kUnresolvable);
    const ToolRun run = runTool({"send", bad, example("land.xml")});
    // For a tool ended by a signal the status holds the signal's number, so a 1 means an exit
    // status only together with this check.
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 1);
    // The heading is printed before the plugin is called, so it stays although no readNutzdaten
    // line follows.
    EXPECT_EQ(run.out, "payload: " + bad + "\n" + sent(example("land.xml"), "L", "09", "09"));
    // The plugin's text is ISO-8859-15 like its log lines; the terminal gets UTF-8.
    EXPECT_EQ(
        run.err,
        "payload: " + bad +
            "\n"
            "qern-host: the plugin's readNutzdaten failed: Fehler beim Aufl\xC3\xB6sen der "
            "XML-Daten von \"/Kovaro[1]/DatenTeil[1]/Nutzdatenblock[1]/NutzdatenHeader[1]/"
            "Empfaenger[1]\" bei Zeile 1 Spalte 10. Nachricht: \"entity 'nbsp' not found\"\n");
}

TEST(HostToolTest, OutWritesTheLastResultDocumentByteForByte) {
    const ScratchDir scratch;
    const std::string path = scratch.file("result.xml");
    const ToolRun run = runTool({"--out", path, "--setting", "validieren.fehler_max=0", "send",
                                 example("land.xml"), example("finanzamt.xml")});
    EXPECT_EQ(run.status, 0) << run.err;
    // The file holds the bare document; the newline that sent() puts after it belongs to the
    // terminal output.
    EXPECT_EQ(slurp(path), successDocument);
    // Only the last payload's document goes to the file, so its output ends before the "result:"
    // line; the one before it is still printed in full.
    const std::string last = sent(example("finanzamt.xml"), "F", "2801", "08");
    EXPECT_EQ(run.out,
              sent(example("land.xml"), "L", "09", "09") + last.substr(0, last.find("result:\n")));
}

// A script takes the file for the answer: an older one must not outlive a run whose last
// payload gave no document.
TEST(HostToolTest, OutIsRemovedWhenTheLastPayloadGivesNoDocument) {
    const ScratchDir scratch;
    const std::string unresolvable = scratch.write("unresolvable.xml", kUnresolvable);
    const struct {
        const char* name;
        std::vector<std::string> payloads;
        bool written;
    } cases[] = {
        {"a refused last payload", {example("land.xml"), example("no-recipient.xml")}, false},
        {"an unrouted last payload",
         {example("land.xml"), example("unknown-tax-office.xml")},
         false},
        {"a plugin failure last", {example("land.xml"), unresolvable}, false},
        {"a good last payload", {example("no-recipient.xml"), example("land.xml")}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, as the case before may have removed or replaced it. Without
        // an older file the check for its removal would prove nothing.
        const std::string path = scratch.write("result.xml", "an older answer");
        std::vector<std::string> args{"--out", path, "send"};
        args.insert(args.end(), c.payloads.begin(), c.payloads.end());
        const ToolRun run = runTool(args);
        // Every case contains one payload that fails, the last case too, so the status is 1
        // whether or not a document was written; a script can't tell from it alone.
        EXPECT_EQ(run.status, 1);
        struct stat status {};
        // An emptied file and a removed one both read as empty text, so the file's existence is
        // checked separately.
        EXPECT_EQ(::stat(path.c_str(), &status) == 0, c.written) << path;
        EXPECT_EQ(slurp(path), c.written ? successDocument : "");
    }
}

TEST(HostToolTest, AnOutFileThatCantBeWrittenStopsTheToolBeforeAnyPayload) {
    const ScratchDir scratch;
    const std::string plain = scratch.write("plain.txt", "x");
    struct Case {
        std::string path;
        std::string reason;
    };
    // Three different causes: a folder on the way is missing, a plain file stands where a folder
    // should, or the target itself is a folder. The reason is the system's own text for each.
    std::vector<Case> cases = {
        {"no/such/folder/result.xml", "No such file or directory"},
        {plain + "/result.xml", "Not a directory"},
        {scratch.path(), "Is a directory"},
    };
#ifdef _WIN32
    // The backslash separates folders there as well.
    cases.push_back({"no\\such\\folder\\result.xml", "No such file or directory"});
    cases.push_back({plain + "\\result.xml", "Not a directory"});
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const ToolRun run = runTool({"--out", c.path, "send", example("land.xml")});
        EXPECT_EQ(run.status, 2);
        // Not even the payload's heading was printed, so the path was tried before the first
        // payload and nothing was sent whose answer would then be lost.
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "qern-host: " + c.path + ": " + c.reason + "\n");
    }
#ifdef _WIN32
    // The macro returns from the test and marks it as skipped, so it has to stay behind the loop,
    // whose cases count on Windows as well.
    GTEST_SKIP() << "no mode bits that deny writing a folder on Windows";
#else
    // Root may write anywhere; for anyone else a folder without write permission fails too.
    if (::geteuid() != 0) {
        const std::string locked = scratch.file("locked");
        // Mode 0500 lets the owner list and enter the folder but not create a file in it.
        ASSERT_EQ(::mkdir(locked.c_str(), 0500), 0);
        const ToolRun run = runTool({"--out", locked + "/result.xml", "send", example("land.xml")});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "qern-host: " + locked + "/result.xml: Permission denied\n");
    }
#endif
}

// A payload can be gigabytes; the tool holds each once, as the host hands the plugin the
// text it holds. The file is written in pieces: what the test holds would count in the
// child's peak as well, from the fork to the exec.
TEST(HostToolTest, SendHoldsEachPayloadOnce) {
    const ScratchDir scratch;
    const std::string path = scratch.file("large.xml");
    const std::string head =
        "<Kovaro><DatenTeil><Nutzdatenblock><NutzdatenHeader><Empfaenger id=\"F\">2801"
        "</Empfaenger></NutzdatenHeader><Nutzdaten><M>";
    const std::string tail = "</M></Nutzdaten></Nutzdatenblock></DatenTeil></Kovaro>";
    // One piece is 1 MiB and is written 200 times, so the file grows to some 200 MiB while this
    // process holds a single piece.
    const std::string piece(1u << 20, 'x');
    constexpr long pieces = 200;
    {
        // The enclosing block closes the file before the tool opens it.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << head;
        for (long i = 0; i < pieces; ++i)
            file << piece;
        file << tail;
        // Flushed and checked here, since a full disk would otherwise show up later as a baffling
        // parse error or a peak that is too low.
        ASSERT_TRUE(file.flush()) << path;
    }
    const ToolRun run = runTool({"send", path});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, sent(path, "F", "2801", "08"));
    // Two copies of the payload would be twice its size; the bound holds under the address
    // sanitizer as well, whose shadow adds an eighth. One copy is there all the same, or the
    // figure is not the tool's peak.
    EXPECT_LT(run.maxRssKb, pieces * 1024 * 3 / 2);
    EXPECT_GT(run.maxRssKb, pieces * 1024);
}

TEST(HostToolTest, HelpAndVersion) {
    const ToolRun help = runTool({"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match only at the very start, so this is a prefix check that
    // leaves the rest of the help text free to change.
    EXPECT_EQ(help.out.rfind("usage: qern-host [--plugin FILE] info\n", 0), 0u) << help.out;
    const ToolRun version = runTool({"--version"});
    EXPECT_EQ(version.status, 0);
    // The version is spelt out, so raising the tool's version means changing this line too.
    EXPECT_EQ(version.out, "qern-host 23.2.6\n");
}

// The host may hold settings that the tool doesn't know, so neither is an error; but a
// misspelt key or a table that routes nothing is likely a mistake.
TEST(HostToolTest, UnknownSettingsAndAnEmptyLandTableAreWarnedAbout) {
    const ScratchDir scratch;
    // A comment, a blank line and a lone comment sign: the table is well formed but holds no
    // entry.
    const std::string empty = scratch.write("empty.csv", "# NUMBER;RECIPIENT;NAME\n\n#\n");
    const std::string land = example("land.xml");
    const std::string unknown =
        "qern-host: warning: unknown setting validieren.fehler; the plugin reads "
        "validieren.fehler_max and validieren.hinweise_max\n";
    const std::string noEntries = "qern-host: warning: the Land table " + empty +
                                  " has no entries: no tax office can be routed\n";
    // The warnings come before any payload heading, as they belong to the run and not to a
    // payload. With the empty table land.xml still succeeds, since its recipient is a Land
    // already; only the tax office 2801 needs the table and fails with status 1.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {{"--setting", "validieren.fehler_max=3", "--setting", "validieren.hinweise_max=0", "send",
          land},
         0,
         sent(land, "L", "09", "09"),
         ""},
        {{"--setting", "validieren.fehler=3", "send", land},
         0,
         sent(land, "L", "09", "09"),
         unknown},
        {{"--land-table", empty, "send", land}, 0, sent(land, "L", "09", "09"), noEntries},
        {{"--land-table", empty, "send", example("finanzamt.xml")},
         1,
         "payload: " + example("finanzamt.xml") +
             "\nreadNutzdaten: 0\n"
             "nutzdaten: EmpfaengerData: Empfaenger = 2801, EmpfaengerId = F\n"
             "prepareTransfer: 610001038\n",
         noEntries + "payload: " + example("finanzamt.xml") +
             "\nlog 4: Konnte kein Bundesland aus der Bundesfinanzamtnummer im NutzdatenHeader "
             "bestimmen. Bundesfinanzamtnummer ung\xC3\xBCltig oder unbekannt\n"},
    };
    for (const auto& c : cases) {
        // The second argument tells the cases apart, apart from the two that share the empty
        // table. Every case must have at least two arguments, or this reads past the end.
        SCOPED_TRACE(c.args[1]);
        const ToolRun run = runTool(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

TEST(HostToolTest, UsageErrorsAndUnreadableFilesExitWithTwo) {
    const ScratchDir scratch;
    const std::string badTable = scratch.write("bad-land-table.csv", "# x\n28;08\n");
    struct Case {
        std::vector<std::string> args;
        std::string firstLine;
    };
    // Several cases hold two possible errors to pin which is named: a bad setting wins over the
    // payload "x", and a bad table over a payload that is no XML. 2147483648 is one more than the
    // largest 32-bit integer. A good land.xml before a folder must leave no output either, so all
    // payload files are checked before the first is sent.
    std::vector<Case> cases = {
        {{}, "qern-host: no command given"},
        {{"frobnicate"}, "qern-host: unknown command frobnicate"},
        {{"--verbose", "info"}, "qern-host: unknown option --verbose"},
        {{"info", "extra"}, "qern-host: info takes no operands"},
        {{"send"}, "qern-host: send wants at least one payload file"},
        {{"--plugin"}, "qern-host: --plugin wants a value"},
        {{"--setting", "validieren.fehler_max=abc", "send", "x"},
         "qern-host: --setting validieren.fehler_max: \"abc\" is not a 32-bit integer"},
        {{"--setting", "=5", "send", "x"}, "qern-host: --setting wants KEY=INT, not \"=5\""},
        {{"--setting", "k=2147483648", "send", "x"},
         "qern-host: --setting k: \"2147483648\" is not a 32-bit integer"},
        {{"send", "no/such/payload.xml"},
         "qern-host: no/such/payload.xml: No such file or directory"},
        // Files that open but can't be read as one: the tool's fault to name, not the plugin's.
        {{"send", example("land.xml"), scratch.path()},
         "qern-host: " + scratch.path() + ": Is a directory"},
        {{"--land-table", scratch.path(), "send", example("land.xml")},
         "qern-host: bad Land table: " + scratch.path() + ": Is a directory"},
        {{"--land-table", badTable, "send", badTable},
         "qern-host: bad Land table: " + badTable +
             ":2: expected NUMBER;RECIPIENT;NAME, found 2 field(s)"},
        {{"--land-table", "no/such/table.csv", "send", badTable},
         "qern-host: bad Land table: no/such/table.csv: No such file or directory"},
    };
    // Windows has no FIFOs; InputFileTest names that skip.
#ifndef _WIN32
    const std::string fifo = scratch.file("fifo.xml");
    // A plain open of a FIFO for reading waits until someone writes to it, so the tool has to tell
    // by the file's type that it can't be a payload.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    cases.push_back({{"send", fifo}, "qern-host: " + fifo + ": not a regular file"});
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstLine);
        const ToolRun run = runTool(c.args);
        EXPECT_EQ(run.status, 2);
        // Only the first line is compared, so that more text may follow it; without a line break
        // find gives npos and the whole text is taken.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.firstLine);
        EXPECT_EQ(run.out, "");
    }
}

// The tool gets each argument as it was given, whatever a command line needs to carry it:
// blanks, quotes, and backslashes before a quote or at the end.
TEST(HostToolTest, ArgumentsReachTheToolAsGiven) {
    // Each text is passed as the command, because the tool quotes an unknown command back in its
    // message. A new text must not begin with a dash, which would make it an option, nor contain a
    // line break, since only the first line is compared. The last one is two characters in UTF-8.
    for (const std::string arg : {"two words", "a\"b", "a\\\"b", "ends\\", "ends \\\\", "\"",
                                  "\\\\host\\share\\", "\t\"x\" \\y", "\xC3\xA4\xE2\x82\xAC"}) {
        SCOPED_TRACE(arg);
        const ToolRun run = runTool({arg});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), "qern-host: unknown command " + arg);
    }
}

TEST(HostToolTest, APluginThatCantBeLoadedExitsWithThree) {
    const ToolRun missing = runTool({"--plugin", "no/such/plugin.so", "info"});
    EXPECT_EQ(missing.status, 3);
    // Only the beginning is fixed; what follows the path is the reason, which is free to differ
    // between systems.
    EXPECT_EQ(missing.err.rfind("qern-host: cannot load plugin no/such/plugin.so: ", 0), 0u)
        << missing.err;

    // A loadable library that is not a plugin.
    const ToolRun foreign = runTool({"--plugin", QERN_PLUGIN2_PATH, "info"});
    EXPECT_EQ(foreign.status, 3);
    EXPECT_EQ(foreign.err, std::string("qern-host: plugin ") + QERN_PLUGIN2_PATH +
                               " lacks the entry point qern_plugin2_initialize\n");
}

}  // namespace
