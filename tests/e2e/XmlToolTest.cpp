// Runs the qern-xml tool as a user does and checks what it prints and answers.

#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qern::testing::ScratchDir;
using qern::testing::ToolRun;

ToolRun runTool(const std::vector<std::string>& args) {
    return qern::testing::runTool(QERN_XML_PATH, args);
}

const std::string kRecipient =
    "/Kovaro[1]/DatenTeil[1]/Nutzdatenblock[1]/NutzdatenHeader[1]/Empfaenger[1]";

// A payload in ISO-8859-15 up to the open element of its body.
const std::string kPayloadHead =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\n"
    "<Kovaro xmlns=\"http://www.example.org/kovaro\"><DatenTeil><Nutzdatenblock>"
    "<NutzdatenHeader><Empfaenger id=\"F\">9198</Empfaenger></NutzdatenHeader>"
    "<Nutzdaten><Gru\xDF>";
const std::string kPayload =
    kPayloadHead + "S\xFC\xDF \xA4</Gru\xDF></Nutzdaten></Nutzdatenblock></DatenTeil></Kovaro>\n";

const std::string kUmlautU = "\xC3\xBC";  // the terminal's "ü"
const std::string kEuro = "\xE2\x82\xAC";

struct Expected {
    int status;
    std::string out;
    std::string err;
};

void expectRun(const ToolRun& run, const Expected& want) {
    EXPECT_TRUE(run.exited) << "signal " << run.status;
    EXPECT_EQ(run.status, want.status) << run.err;
    EXPECT_EQ(run.out, want.out);
    EXPECT_EQ(run.err, want.err);
}

TEST(XmlToolTest, ReadPrintsALinePerMatchOrNotFound) {
    const ScratchDir scratch;
    const std::string payload = scratch.write("payload.xml", kPayload);
    const std::string ascii =
        scratch.write("ascii.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><A>a</A>");
    const struct {
        const char* name;
        std::vector<std::string> args;
        Expected want;
    } cases[] = {
        {"recipient and kind",
         {"read", "--encoding", "ISO-8859-15", payload, kRecipient, kRecipient + "/@id"},
         {0, kRecipient + ": 9198\n" + kRecipient + "/@id: F\n", ""}},
        {"UTF-8 for the terminal",
         {"read", payload, "//Gru\xC3\x9F"},
         {0, "//Gru\xC3\x9F: S" + kUmlautU + "\xC3\x9F " + kEuro + "\n", ""}},
        {"not found", {"read", payload, "/Kovaro/Fehlt"}, {0, "/Kovaro/Fehlt: (not found)\n", ""}},
        {"every match", {"read", "--all", payload, "//@id"}, {0, "//@id: F\n", ""}},
        {"wrong encoding",
         {"read", "--encoding", "UTF-8", ascii, "/A"},
         {1, "/A: (not found)\n",
          "error 1: Falsches Encoding der XML-Daten: \"ISO-8859-15\". Erwartetes Encoding ist "
          "\"UTF-8\"\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRun(runTool(c.args), c.want);
    }
}

// 64 MiB of broken body: only a read that stops at the header succeeds.
TEST(XmlToolTest, ReadStopsAtTheHeaderOfAHugeBrokenPayload) {
    const ScratchDir scratch;
    const std::string body(64u << 20, 'x');
    const std::string big = scratch.write("big.xml", kPayloadHead + body + "<kaputt>");
    expectRun(runTool({"read", "--encoding", "ISO-8859-15", big, kRecipient, kRecipient + "/@id"}),
              {0, kRecipient + ": 9198\n" + kRecipient + "/@id: F\n", ""});

    const ToolRun toTheEnd = runTool({"read", "--all", big, "//Empfaenger"});
    EXPECT_EQ(toTheEnd.status, 1);
    EXPECT_EQ(toTheEnd.out, "//Empfaenger: 9198\n");
    EXPECT_EQ(toTheEnd.err.rfind("error 3: Fehler bim Einlesen der XML-Daten in Zeile 2 ", 0), 0u)
        << toTheEnd.err.substr(0, 200);
}

TEST(XmlToolTest, TransformReplacesTheContentOfEveryElementAtThePath) {
    const ScratchDir scratch;
    const std::string document = scratch.write("doc.xml", "<A><B>alt</B><C/><B/></A>");
    expectRun(runTool({"transform", document, "/A/B", "neu"}),
              {0, "<A><B>neu</B><C/><B>neu</B></A>", ""});
    const std::string broken = scratch.write("broken.xml", "<A><B>alt</B><kaputt></A>");
    expectRun(runTool({"transform", broken, "/A/B", "neu"}),
              {1, "",
               "error: Fehler beim Transformieren der XML-Daten (XPath: /A/B): Fehler bim "
               "Einlesen der XML-Daten in Zeile 1 Spalte 24. Nachricht: \"expected end of tag "
               "'kaputt'\"\n"});
}

TEST(XmlToolTest, Help) {
    const ToolRun help = runTool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("usage: qern-xml read [--encoding NAME] [--all] FILE PATH...\n", 0),
              0u)
        << help.out;
}

TEST(XmlToolTest, UsageErrorsAndUnreadableFilesExitWithTwo) {
    const ScratchDir scratch;
    const std::string payload = scratch.write("payload.xml", kPayload);
    const std::string missing = scratch.file("fehlt.xml");
    const struct {
        std::vector<std::string> args;
        std::string firstLine;
    } cases[] = {
        {{}, "qern-xml: needs a command"},
        {{"lies", "x"}, "qern-xml: unknown command lies"},
        {{"read", payload}, "qern-xml read: needs a FILE and a PATH"},
        {{"read", "--alle", payload, "/A"}, "qern-xml: unknown option --alle"},
        {{"read", "--encoding"}, "qern-xml: --encoding needs a NAME"},
        {{"read", payload, "/A[x]"}, "qern-xml: a PATH has a position that is not a number"},
        {{"transform", payload, "/A[x]", "v"},
         "qern-xml: PATH has a position that is not a number"},
        {{"transform", payload, "/A"}, "qern-xml transform: needs FILE PATH VALUE"},
        {{"read", missing, "/A"},
         "qern-xml: cannot read " + missing + ": No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstLine);
        const ToolRun run = runTool(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        const std::string usage =
            "usage: qern-xml read [--encoding NAME] [--all] FILE PATH...\n       qern-xml "
            "transform FILE PATH VALUE\n       qern-xml --help\n";
        EXPECT_EQ(run.err, c.firstLine + "\n" + usage);
    }
}

}  // namespace
