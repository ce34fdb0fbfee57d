// Runs the qern-xml tool as a user does and checks what it prints and answers.

#include "tests/support/ToolRun.h"
#include "tests/support/TranscoderTexts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using qern::testing::ScratchDir;
using qern::testing::ToolRun;

// Binds the tool's path, which the build passes in as QERN_XML_PATH, so that the tests give just
// the arguments. FileNamesAndPathsReachTheToolAsUtf8 bypasses it, since it has to set a working
// directory as well.
ToolRun runTool(const std::vector<std::string>& args) {
    return qern::testing::runTool(QERN_XML_PATH, args);
}

// A position at every step pins the path to one element. The tool prints a path back as it was
// given, so the tests use this constant both as the argument and as the start of the expected
// line.
const std::string kRecipient =
    "/Kovaro[1]/DatenTeil[1]/Nutzdatenblock[1]/NutzdatenHeader[1]/Empfaenger[1]";

// A payload in ISO-8859-15 up to the open element of its body.
const std::string kPayloadHead =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\n"
    "<Kovaro xmlns=\"http://www.example.org/kovaro\"><DatenTeil><Nutzdatenblock>"
    "<NutzdatenHeader><Empfaenger id=\"F\">9198</Empfaenger></NutzdatenHeader>"
    "<Nutzdaten><Gru\xDF>";
// The body is "Süß €" in single bytes: FC, DF and, for the euro, A4. kPayloadHead has to stay
// above this line, because the strings of one source file are initialized in the order of their
// definitions.
const std::string kPayload =
    kPayloadHead + "S\xFC\xDF \xA4</Gru\xDF></Nutzdaten></Nutzdatenblock></DatenTeil></Kovaro>\n";

const std::string kUmlautU = "\xC3\xBC";  // the terminal's "ü"
// The euro tells the encodings apart: E2 82 AC here in UTF-8, A4 in ISO-8859-15, 80 in
// windows-1252, and no place at all in ISO-8859-1.
const std::string kEuro = "\xE2\x82\xAC";

// UTF-16 code units, each written in two bytes, with the byte-order mark first when asked for.
std::string utf16(const std::u16string& text, bool bigEndian, bool mark) {
    std::string bytes;
    // The mark is put in front as an ordinary code unit, so it takes the same byte order as the
    // text: FF FE for little-endian, FE FF for big-endian.
    for (const char16_t unit : (mark ? u"\uFEFF" : u"") + text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        // U+20AC splits into 20 and AC, which gives the bytes 20 AC for big-endian and AC 20 for
        // little-endian. Zero bytes are ordinary content here, so the result has to be passed on
        // as a std::string and not as a C string.
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// What one run has to leave behind. Both streams are compared whole, so an extra warning or a
// missing line end fails the test.
struct Expected {
    // The cases below expect 0 for an answer, even when a path matches nothing, 1 when the
    // document can't be read or a value can't be resolved, and 2 when the arguments or the file
    // are refused.
    int status;
    std::string out;
    std::string err;
};

void expectRun(const ToolRun& run, const Expected& want) {
    // A run that was ended by a signal has no exit status; run.status is then printed as the
    // signal's number. The checks don't stop at the first mismatch, so a failure shows status and
    // both streams together.
    EXPECT_TRUE(run.exited) << "signal " << run.status;
    EXPECT_EQ(run.status, want.status) << run.err;
    EXPECT_EQ(run.out, want.out);
    EXPECT_EQ(run.err, want.err);
}

TEST(XmlToolTest, ReadPrintsALinePerMatchOrNotFound) {
    const ScratchDir scratch;
    const std::string payload = scratch.write("payload.xml", kPayload);
    // The content is plain ASCII and would be valid UTF-8 too. The refusal in the last case can
    // therefore come from the declared name alone, not from the bytes.
    const std::string ascii =
        scratch.write("ascii.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><A>a</A>");
    // Options come before FILE and the paths after it. The element is stored as Gru DF but asked
    // for as Gru C3 9F, so the tool has to convert the path as well as the value. A wrong encoding
    // gives both the "(not found)" line on stdout and the error on stderr.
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
          "error 1: " + ascii +
              ": Falsches Encoding der XML-Daten: \"ISO-8859-15\". Erwartetes Encoding ist "
              "\"UTF-8\"\n"}},
    };
    for (const auto& c : cases) {
        // Adds the case's name to each failure message; without it a mismatch inside expectRun
        // would point to the same line for every case.
        SCOPED_TRACE(c.name);
        expectRun(runTool(c.args), c.want);
    }
}

// Folder, file name and paths with letters that the ANSI code page of Windows can't be
// trusted with: they must reach the tool as UTF-8, and its lines end in LF alone.
TEST(XmlToolTest, FileNamesAndPathsReachTheToolAsUtf8) {
    const ScratchDir scratch;
    // The literal is split because a hex escape takes every hex digit that follows: in one piece,
    // \xBC and the f of "fung" would be read as a single escape. The splits before an "e" further
    // down have the same reason.
    const std::string folder =
        "Pr\xC3\xBC"
        "fung";
    const std::string file = folder +
                             "/Gr\xC3\xBC\xC3\x9F"
                             "e.xml";
    // u8path reads the bytes as UTF-8 on every platform, where a path built from a plain
    // std::string would go through the ANSI code page on Windows. The folder has to exist first,
    // since opening an output file doesn't create it.
    std::filesystem::create_directory(std::filesystem::u8path(scratch.file(folder)));
    // The stream is a temporary, so the file is closed, and its content written out, at the end of
    // this statement and before the tool runs. Binary mode keeps each \n as one byte on Windows.
    std::ofstream(std::filesystem::u8path(scratch.file(file)), std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\n<Gr\xFC\xDF"
           "e><Stra\xDF"
           "e Nr=\"\xA4\">B\xFCrger</Stra\xDF"
           "e><Stra\xDF"
           "e>\xD6l</Stra\xDF"
           "e></Gr\xFC\xDF"
           "e>\n";
    const std::string strasse =
        "//Stra\xC3\x9F"
        "e";
    // The position picks the first of the two Straße elements, the one that has the attribute Nr.
    // Its value is the single byte A4, expected back as the three bytes of the UTF-8 euro.
    const std::string number =
        "/Gr\xC3\xBC\xC3\x9F"
        "e[1]/Stra\xC3\x9F"
        "e[1]/@Nr";
    // Differs from the real file by the missing "e" alone. The folder exists, so the error comes
    // from the last part of the name, and the message has to repeat that name in UTF-8.
    const std::string missing = folder + "/Gr\xC3\xBC\xC3\x9F.xml";
    // The tool starts in the scratch folder and gets relative names. That way the expected error
    // text holds just the name as it was typed.
    qern::testing::ToolOptions inScratch;
    inScratch.workingDirectory = scratch.path();
    // With --all, //Straße gives one line per match in document order, Bürger before Öl, and then
    // the next path follows. The transform replaces the text of both elements with E4, ä in
    // ISO-8859-15, and leaves the attribute and the final line end as they were.
    const struct {
        const char* name;
        std::vector<std::string> args;
        Expected want;
    } cases[] = {
        {"read",
         {"read", "--all", file, strasse, number},
         {0,
          strasse + ": B" + kUmlautU + "rger\n" + strasse + ": \xC3\x96l\n" + number + ": " +
              kEuro + "\n",
          ""}},
        {"not found", {"read", file, strasse + "n"}, {0, strasse + "n: (not found)\n", ""}},
        {"missing file",
         {"read", missing, strasse},
         {2, "", "qern-xml: " + missing + ": No such file or directory\n"}},
        {"transform",
         {"transform", file, strasse, "\xC3\xA4"},
         {0,
          "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\n<Gr\xFC\xDF"
          "e><Stra\xDF"
          "e Nr=\"\xA4\">\xE4</Stra\xDF"
          "e><Stra\xDF"
          "e>\xE4</Stra\xDF"
          "e></Gr\xFC\xDF"
          "e>\n",
          ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRun(qern::testing::runTool(QERN_XML_PATH, c.args, inScratch), c.want);
    }
}

// 64 MiB of broken body: only a read that stops at the header succeeds.
TEST(XmlToolTest, ReadStopsAtTheHeaderOfAHugeBrokenPayload) {
    const ScratchDir scratch;
    // 64u << 20 is 67,108,864 bytes. The header in front of them is complete and closed, while the
    // elements opened around the body never are.
    const std::string body(64u << 20, 'x');
    const std::string big = scratch.write("big.xml", kPayloadHead + body + "<kaputt>");
    expectRun(runTool({"read", "--encoding", "ISO-8859-15", big, kRecipient, kRecipient + "/@id"}),
              {0, kRecipient + ": 9198\n" + kRecipient + "/@id: F\n", ""});

    // --all can't stop at the first match, so this read runs into the broken body. The match found
    // before that is still printed, and the status turns to 1.
    const ToolRun toTheEnd = runTool({"read", "--all", big, "//Empfaenger"});
    EXPECT_EQ(toTheEnd.status, 1);
    EXPECT_EQ(toTheEnd.out, "//Empfaenger: 9198\n");
    // rfind with position 0 can match at the very start alone, which makes this a test for a
    // prefix. The line is 2 because the payload's one line break follows the XML declaration; the
    // rest of the message is left open.
    EXPECT_EQ(toTheEnd.err.rfind(
                  "error 3: " + big + ": Fehler bim Einlesen der XML-Daten in Zeile 2 ", 0),
              0u)
        << toTheEnd.err.substr(0, 200);
}

// The values come back in ISO-8859-15, or with an expected encoding in the declared one;
// either way the terminal gets the document's characters.
TEST(XmlToolTest, ReadPrintsTheDocumentsCharactersAsUtf8WhateverTheEncoding) {
    const std::u16string content = u"<R id=\"\u00FC\"><N>M\u00FCller \u20AC</N></R>";
    // Sets the declared name and nothing else. The byte order comes from the flag given to utf16,
    // so a document declared as UTF-16 can be written either way round.
    const auto declared16 = [&](const char16_t* name) {
        return u"<?xml version=\"1.0\" encoding=\"" + std::u16string(name) + u"\"?>" + content;
    };
    // This and the next two strings are the same document as content, in other bytes. All of them
    // must therefore lead to the same two output lines.
    const std::string utf8 =
        "<R id=\"" + kUmlautU + "\"><N>M" + kUmlautU + "ller " + kEuro + "</N></R>";
    const std::string latin9 = "<R id=\"\xFC\"><N>M\xFCller \xA4</N></R>";
    const std::string windows = "<R id=\"\xFC\"><N>M\xFCller \x80</N></R>";
    const auto declared = [](const char* name, const std::string& rest) {
        return std::string("<?xml version=\"1.0\" encoding=\"") + name + "\"?>" + rest;
    };
    // The cases vary what the tool can learn the encoding from: the option, the declaration, the
    // byte-order mark or, for UTF-16 with neither mark nor option, the bytes themselves. The
    // option never contradicts the document here; "utf-8" against "UTF-8" shows that case doesn't
    // count.
    const struct {
        const char* name;
        std::string document;
        const char* encoding;  // the option's NAME; empty: no option
    } cases[] = {
        {"UTF-8", declared("UTF-8", utf8), "UTF-8"},
        {"UTF-8, no option", declared("UTF-8", utf8), ""},
        {"UTF-8 in lower case", declared("utf-8", utf8), "UTF-8"},
        {"UTF-8, not declared", utf8, "UTF-8"},
        {"ISO-8859-15", declared("ISO-8859-15", latin9), "ISO-8859-15"},
        {"ISO-8859-15, no option", declared("ISO-8859-15", latin9), ""},
        {"ISO-8859-15, not declared", latin9, "ISO-8859-15"},
        {"windows-1252", declared("windows-1252", windows), "windows-1252"},
        {"windows-1252, no option", declared("windows-1252", windows), ""},
        {"UTF-16LE with mark", utf16(declared16(u"UTF-16"), false, true), "UTF-16"},
        {"UTF-16LE", utf16(declared16(u"UTF-16"), false, false), "UTF-16"},
        {"UTF-16LE with mark, not declared", utf16(content, false, true), "UTF-16"},
        {"UTF-16LE with mark, no option", utf16(declared16(u"UTF-16"), false, true), ""},
        {"UTF-16BE with mark", utf16(declared16(u"UTF-16BE"), true, true), "UTF-16BE"},
        {"UTF-16BE", utf16(declared16(u"UTF-16BE"), true, false), "UTF-16BE"},
        {"UTF-16BE with mark, no option", utf16(declared16(u"UTF-16"), true, true), ""},
        {"UTF-16BE, no option", utf16(declared16(u"UTF-16"), true, false), ""},
    };
    const ScratchDir scratch;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same name is written again for each case, which works because runTool has finished
        // with the file before the next one.
        const std::string file = scratch.write("doc.xml", c.document);
        std::vector<std::string> args{"read"};
        if (*c.encoding != '\0') args.insert(args.end(), {"--encoding", c.encoding});
        args.insert(args.end(), {file, "/R/N", "/R/@id"});
        expectRun(runTool(args),
                  {0, "/R/N: M" + kUmlautU + "ller " + kEuro + "\n/R/@id: " + kUmlautU + "\n", ""});
    }

    // A character beyond ISO-8859-15 reaches the terminal only through the document's own
    // encoding.
    const std::string file =
        scratch.write("cjk.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><R>\xE4\xB8\xAD</R>");
    // The option matters here: ErrorsNameTheFile reads the same character without it, and there
    // the value fails because it has to pass through ISO-8859-15.
    expectRun(runTool({"read", "--encoding", "UTF-8", file, "/R"}), {0, "/R: \xE4\xB8\xAD\n", ""});
}

TEST(XmlToolTest, TransformWritesTheValueAsTextInTheDocumentsEncoding) {
    const auto declared = [](const char* name, const std::string& rest) {
        return std::string("<?xml version=\"1.0\" encoding=\"") + name + "\"?>" + rest;
    };
    const std::u16string header = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>";
    // Path and value go in as UTF-8, as typed in a terminal; the output is the document in its own
    // encoding. The value is text and not markup, so "& <x>" has to come out as "&amp; &lt;x&gt;".
    // An empty <B/> is opened to take the value, while its neighbour <C/> stays as it is.
    const struct {
        const char* name;
        std::string document;
        std::string path;
        std::string value;
        // The whole of stdout, byte for byte. A document without a final line end gets none added,
        // and a byte-order mark is kept if there was one and not added if there wasn't.
        std::string want;
    } cases[] = {
        {"every element at the path", "<A><B>alt</B><C/><B/></A>", "/A/B", "neu",
         "<A><B>neu</B><C/><B>neu</B></A>"},
        {"UTF-8, markup escaped", declared("UTF-8", "<A><B>alt</B></A>"), "/A/B",
         "\xC3\xA4" + kEuro + " & <x>",
         declared("UTF-8", "<A><B>\xC3\xA4" + kEuro + " &amp; &lt;x&gt;</B></A>")},
        {"UTF-8, not declared", "<A><B/></A>", "/A/B", "\xE4\xB8\xAD",
         "<A><B>\xE4\xB8\xAD</B></A>"},
        {"ISO-8859-15", declared("ISO-8859-15", "<A><B>alt</B></A>"), "/A/B", "\xC3\xA4" + kEuro,
         declared("ISO-8859-15", "<A><B>\xE4\xA4</B></A>")},
        {"windows-1252", declared("windows-1252", "<A><B>alt</B></A>"), "/A/B", kEuro,
         declared("windows-1252", "<A><B>\x80</B></A>")},
        {"a path beyond ASCII, ISO-8859-15",
         declared("ISO-8859-15",
                  "<A><Gr\xFC\xDF"
                  "e>alt</Gr\xFC\xDF"
                  "e></A>"),
         "/A/Gr\xC3\xBC\xC3\x9F"
         "e",
         "neu",
         declared("ISO-8859-15",
                  "<A><Gr\xFC\xDF"
                  "e>neu</Gr\xFC\xDF"
                  "e></A>")},
        {"a path beyond ASCII, UTF-8",
         "<A><Gr\xC3\xBC\xC3\x9F"
         "e>alt</Gr\xC3\xBC\xC3\x9F"
         "e></A>",
         "/A/Gr\xC3\xBC\xC3\x9F"
         "e",
         "neu",
         "<A><Gr\xC3\xBC\xC3\x9F"
         "e>neu</Gr\xC3\xBC\xC3\x9F"
         "e></A>"},
        {"UTF-16LE with mark", utf16(header + u"<A><B>alt</B></A>", false, true), "/A/B",
         "zz" + kUmlautU, utf16(header + u"<A><B>zz\u00FC</B></A>", false, true)},
        {"UTF-16LE", utf16(header + u"<A><B/></A>", false, false), "/A/B", "z&",
         utf16(header + u"<A><B>z&amp;</B></A>", false, false)},
        {"UTF-16BE with mark", utf16(header + u"<A><B>alt</B></A>", true, true), "/A/B",
         "zz" + kEuro, utf16(header + u"<A><B>zz\u20AC</B></A>", true, true)},
    };
    const ScratchDir scratch;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = scratch.write("doc.xml", c.document);
        expectRun(runTool({"transform", file, c.path, c.value}), {0, c.want, ""});
    }
}

// A refusal must leave stdout empty, so that a redirected output never holds half a document.
TEST(XmlToolTest, TransformRefusesWhatItCantWrite) {
    const ScratchDir scratch;
    const std::string latin9 =
        scratch.write("latin9.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><A><B/></A>");
    // Needed beside the ISO-8859-15 file because the euro exists there, as A4, but not in
    // ISO-8859-1. The same VALUE is thus fine for one document and refused for the other.
    const std::string latin1 =
        scratch.write("latin1.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><A><B/></A>");
    // Both elements have an x, so /A/@x and //@x would each match something. The refusal comes
    // from the kind of path, not from a lack of matches.
    const std::string plain = scratch.write("plain.xml", "<A x=\"1\"><B x=\"2\"/></A>");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    };
    // A vector rather than an array as in the other tests, because one more case is added below on
    // platforms other than Windows.
    std::vector<Case> cases = {
        {"a CJK character into ISO-8859-15",
         {"transform", latin9, "/A/B", "a\xE4\xB8\xAD"},
         "qern-xml: VALUE has a character that " + latin9 +
             "'s encoding ISO-8859-15 can't hold: a\xE4\xB8\xAD\n"},
        {"the euro into ISO-8859-1",
         {"transform", latin1, "/A/B", kEuro},
         "qern-xml: VALUE has a character that " + latin1 +
             "'s encoding ISO-8859-1 can't hold: " + kEuro + "\n"},
        {"an attribute",
         {"transform", plain, "/A/@x", "neu"},
         "qern-xml transform: PATH names an attribute, which is never transformed: /A/@x\n"},
        {"attributes anywhere",
         {"transform", plain, "//@x", "neu"},
         "qern-xml transform: PATH names an attribute, which is never transformed: //@x\n"},
    };
    // A Windows command line is UTF-16 text: it can't carry bytes that are not UTF-8.
#ifndef _WIN32
    cases.push_back({"a VALUE that is not UTF-8",
                     {"transform", plain, "/A/B", "\xFC"},
                     "qern-xml: VALUE is not UTF-8 text: \xFC\n"});
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRun(runTool(c.args), {2, "", c.err});
    }
}

// The position can be counted by hand: in <A><B>alt</B><kaputt></A> the last tag starts at column
// 22, and column 24 is the A after "</", where the name should have been kaputt.
TEST(XmlToolTest, ErrorsNameTheFile) {
    const ScratchDir scratch;
    const std::string broken = scratch.write("broken.xml", "<A><B>alt</B><kaputt></A>");
    // The same character, U+4E2D, once in a value and once in an element name. In a value it
    // spoils the answer to that path; in a name it makes the whole read fail, even though the path
    // asked for is the harmless /R.
    const std::string cjk = scratch.write("cjk.xml", "<R>\xE4\xB8\xAD</R>");
    const std::string cjkName = scratch.write("cjk-name.xml", "<R><\xE4\xB8\xAD/></R>");
    // The read error uses --all to get past the first /A/B and on to the fault, so the value found
    // so far is printed too. A number after "error" appears when the reader reports the fault in
    // its result; the other failures have none.
    const struct {
        const char* name;
        std::vector<std::string> args;
        Expected want;
    } cases[] = {
        {"transform error",
         {"transform", broken, "/A/B", "neu"},
         {1, "",
          "error: " + broken +
              ": Fehler beim Transformieren der XML-Daten (XPath: /A/B): Fehler bim Einlesen der "
              "XML-Daten in Zeile 1 Spalte 24. Nachricht: \"expected end of tag 'kaputt'\"\n"}},
        {"read error",
         {"read", "--all", broken, "/A/B"},
         {1, "/A/B: alt\n",
          "error 3: " + broken +
              ": Fehler bim Einlesen der XML-Daten in Zeile 1 Spalte 24. Nachricht: \"expected "
              "end of tag 'kaputt'\"\n"}},
        {"a value that can't be resolved",
         {"read", cjk, "/R"},
         {1, "",
          "error: " + cjk +
              ": Fehler beim Aufl\xC3\xB6sen der XML-Daten von \"/R\" (XMLException). Code: 77 "
              "Nachricht: \"" +
              qern::testing::notInLatin9("0x4E2D") + "\"\n"}},
        {"a name that ISO-8859-15 can't carry",
         {"read", cjkName, "/R"},
         {1, "",
          "error: " + cjkName +
              ": Fehler beim Transkodieren von Unicode zu ISO-8859-15. Nachricht: \"char "
              "0x4E2D is not representable in 'ISO-8859-15' encoding\" Fehlercode: 77\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRun(runTool(c.args), c.want);
    }
}

// The parser decodes these documents well, but the reader can't locate their spans: the
// tool says so rather than answer "(not found)".
TEST(XmlToolTest, ReadRefusesDocumentsWhoseMarkupTheReaderCantLocate) {
    // The explicit length of 4 keeps the two zero bytes of the mark; built from the literal alone,
    // the string would end before them.
    std::string utf32 = std::string("\xFF\xFE\0\0", 4);
    for (const char c : std::string("<?xml version=\"1.0\" encoding=\"UTF-32\"?><R id=\"F\"/>")) {
        utf32 += c;
        // Three zero bytes after an ASCII character make it one little-endian UTF-32 unit: "<"
        // becomes 3C 00 00 00.
        utf32.append(3, '\0');
    }
    // <?xml version="1.0" encoding="IBM037"?><R id="F"/> in IBM037.
    const std::string ebcdic =
        "\x4C\x6F\xA7\x94\x93\x40\xA5\x85\x99\xA2\x89\x96\x95\x7E\x7F\xF1\x4B\xF0\x7F\x40\x85\x95"
        "\x83\x96\x84\x89\x95\x87\x7E\x7F\xC9\xC2\xD4\xF0\xF3\xF7\x7F\x6F\x6E\x4C\xD9\x40\x89\x84"
        "\x7E\x7F\xC6\x7F\x61\x6E";
    const struct {
        // Serves as the trace and also as the encoding name expected in the error text, so it has
        // to match the document's declaration exactly.
        const char* name;
        std::string document;
    } cases[] = {{"UTF-32", utf32}, {"IBM037", ebcdic}};
    const ScratchDir scratch;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = scratch.write("doc.xml", c.document);
        // The "(not found)" line is still printed. What sets this apart from a path that really
        // has no match is the error on stderr and the status 1 instead of 0.
        expectRun(runTool({"read", file, "/R/@id"}),
                  {1, "/R/@id: (not found)\n",
                   "error 1: " + file + ": Nicht unterst\xC3\xBCtztes Encoding der XML-Daten: \"" +
                       c.name +
                       "\". Lesbar sind UTF-16 und Encodings, die ASCII-Zeichen als einzelne "
                       "Bytes schreiben\n"});
    }
}

// The VALUE is written in the encoding the reader decodes the document in; where the reader
// settles none, the transform fails with the read's own error.
TEST(XmlToolTest, TransformOfADocumentTheReaderCantReadGivesTheReadsError) {
    // Neither mark nor declaration this time, so the name has to be worked out from the bytes.
    // That is why the error says UCS-4LE, where the declared document above gave UTF-32.
    std::string utf32;
    for (const char c : std::string("<A><B/></A>")) {
        utf32 += c;
        utf32.append(3, '\0');
    }
    const ScratchDir scratch;
    const std::string file = scratch.write("doc.xml", utf32);
    expectRun(runTool({"transform", file, "/A/B", "neu"}),
              {1, "",
               "error: " + file +
                   ": Fehler beim Transformieren der XML-Daten (XPath: /A/B): Nicht "
                   "unterst\xC3\xBCtztes Encoding der XML-Daten: \"UCS-4LE\". Lesbar sind UTF-16 "
                   "und Encodings, die ASCII-Zeichen als einzelne Bytes schreiben\n"});
}

TEST(XmlToolTest, JsonPrintsOneDocumentWithEveryAnswer) {
    const ScratchDir scratch;
    // The values gather what JSON has to escape: a line break, quotes, a backslash, a tab and a
    // carriage return. The last is written as &#13; because an XML parser turns a literal one into
    // a line feed. The euro needs no escape and stays UTF-8.
    const std::string values = scratch.write(
        "values.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><R id=\"F\"><V>a\nb</V><V>\"q\" \\ "
        "\t&#13;" +
            kEuro + "</V></R>");
#ifdef _WIN32
    // Windows file names hold no quotes; the backslash, its folder separator, is the one to
    // escape there.
    scratch.write("a name.xml", "<R/>");
    const std::string quoted = scratch.path() + "\\a name.xml";
    const std::string quotedJson = scratch.path() + "\\\\a name.xml";
#else
    const std::string quoted = scratch.write("a \"quoted\" \\ name.xml", "<R/>");
    // The expected name is spelled out with its escapes, a backslash before each quote and each
    // backslash. The folder is put in as it is, so its path must hold nothing that JSON escapes.
    const std::string quotedJson = scratch.path() + "/a \\\"quoted\\\" \\\\ name.xml";
#endif
    const std::string ascii =
        scratch.write("ascii.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><A>a</A>");
    const std::string cjk = scratch.write("cjk.xml", "<R><V>\xE4\xB8\xAD</V><W>w</W></R>");
    const std::string cjkName = scratch.write("cjk-name.xml", "<R><\xE4\xB8\xAD/></R>");
    // Has no field for stderr because with --json every failure here is told inside the document,
    // and stderr is expected to be empty.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    // Results follow the order of the paths, and a path without a match has an empty list, which
    // is no error. A value that can't be resolved puts an "error" into its own result, leaves the
    // outer one null and still lets /R/W be answered, but the status is 1. If the read gives no
    // result at all, the list is empty and "kind" is null.
    std::vector<Case> cases = {
        {"values, one of them not found",
         {"read", "--json", "--all", values, "/R/V", "/R/@id", "/R/X"},
         0,
         "{\"file\": \"" + values +
             "\", \"results\": [{\"path\": \"/R/V\", \"values\": [\"a\\u000Ab\", "
             "\"\\\"q\\\" \\\\ \\u0009\\u000D" +
             kEuro +
             "\"]}, {\"path\": \"/R/@id\", \"values\": [\"F\"]}, {\"path\": \"/R/X\", "
             "\"values\": []}], \"error\": null}\n"},
        {"file names escaped",
         {"read", "--json", quoted, "/R"},
         0,
         "{\"file\": \"" + quotedJson +
             "\", \"results\": [{\"path\": \"/R\", \"values\": [\"\"]}], \"error\": null}\n"},
        {"a read error",
         {"read", "--json", "--encoding", "UTF-8", ascii, "/A"},
         1,
         "{\"file\": \"" + ascii +
             "\", \"results\": [{\"path\": \"/A\", \"values\": []}], \"error\": {\"kind\": 1, "
             "\"text\": \"Falsches Encoding der XML-Daten: \\\"ISO-8859-15\\\". Erwartetes "
             "Encoding ist \\\"UTF-8\\\"\"}}\n"},
        {"a value that can't be resolved",
         {"read", "--json", cjk, "/R/V", "/R/W"},
         1,
         "{\"file\": \"" + cjk +
             "\", \"results\": [{\"path\": \"/R/V\", \"values\": [], \"error\": \"Fehler beim "
             "Aufl\xC3\xB6sen der XML-Daten von \\\"/R/V\\\" (XMLException). Code: 77 "
             "Nachricht: \\\"" +
             qern::testing::notInLatin9("0x4E2D") +
             "\\\"\"}, {\"path\": \"/R/W\", \"values\": [\"w\"]}], \"error\": "
             "null}\n"},
        {"a read that fails without a result",
         {"read", "--json", cjkName, "/R"},
         1,
         "{\"file\": \"" + cjkName +
             "\", \"results\": [], \"error\": {\"kind\": null, \"text\": \"Fehler beim "
             "Transkodieren von Unicode zu ISO-8859-15. Nachricht: \\\"char 0x4E2D is not "
             "representable in 'ISO-8859-15' encoding\\\" Fehlercode: 77\"}}\n"},
    };
    // A Windows file name is Unicode, and the tool takes its arguments as UTF-8 there.
#ifndef _WIN32
    const std::string latinName = scratch.write("caf\xE9.xml", "<R/>");
    // The file has to be opened by its raw name with the byte E9, but the JSON output must be
    // valid UTF-8. The name is therefore shown with é as C3 A9.
    cases.push_back({"a file name that is not UTF-8",
                     {"read", "--json", latinName, "/R"},
                     0,
                     "{\"file\": \"" + scratch.path() +
                         "/caf\xC3\xA9.xml\", \"results\": [{\"path\": \"/R\", \"values\": "
                         "[\"\"]}], \"error\": null}\n"});
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRun(runTool(c.args), {c.status, c.out, ""});
    }

    // The default keeps its line format, line breaks and all.
    expectRun(runTool({"read", values, "/R/V"}), {0, "/R/V: a\nb\n", ""});
}

TEST(XmlToolTest, HelpAndVersion) {
    // Help that was asked for goes to stdout with status 0, unlike the usage text after a mistake,
    // which goes to stderr with status 2. Just the start is fixed here, so the rest of the help
    // can grow.
    const ToolRun help = runTool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(
        help.out.rfind("usage: qern-xml read [--encoding NAME] [--all] [--json] FILE PATH...\n", 0),
        0u)
        << help.out;
    EXPECT_NE(help.out.find("--json"), std::string::npos);
    // The number is compared exactly and has to change together with the version the tool prints.
    expectRun(runTool({"--version"}), {0, "qern-xml 23.2.6\n", ""});
}

TEST(XmlToolTest, UsageErrorsAndUnreadableFilesExitWithTwo) {
    const ScratchDir scratch;
    const std::string payload = scratch.write("payload.xml", kPayload);
    // file gives a path inside the scratch folder without creating anything there.
    const std::string missing = scratch.file("fehlt.xml");
    // Mistakes in the arguments are followed by the usage, problems with the file are not. The
    // read message says "a PATH" because read takes several, the transform message "PATH" because
    // it takes one.
    const struct {
        // The empty first list runs the tool with no arguments at all.
        std::vector<std::string> args;
        std::string firstLine;
        bool usage;  // the usage follows
    } cases[] = {
        {{}, "qern-xml: needs a command", true},
        {{"lies", "x"}, "qern-xml: unknown command lies", true},
        {{"read", payload}, "qern-xml read: needs a FILE and a PATH", true},
        {{"read", "--alle", payload, "/A"}, "qern-xml: unknown option --alle", true},
        {{"read", "--encoding"}, "qern-xml: --encoding needs a NAME", true},
        {{"read", payload, "/A[x]"}, "qern-xml: a PATH has a position that is not a number", true},
        {{"transform", payload, "/A[x]", "v"},
         "qern-xml: PATH has a position that is not a number",
         true},
        {{"transform", payload, "/A"}, "qern-xml transform: needs FILE PATH VALUE", true},
        {{"read", missing, "/A"}, "qern-xml: " + missing + ": No such file or directory", false},
        {{"transform", missing, "/A", "v"},
         "qern-xml: " + missing + ": No such file or directory",
         false},
        {{"read", scratch.path(), "/A"}, "qern-xml: " + scratch.path() + ": Is a directory", false},
        {{"transform", scratch.path(), "/A", "v"},
         "qern-xml: " + scratch.path() + ": Is a directory",
         false},
    };
    for (const auto& c : cases) {
        // There is no name field here; the expected first line differs enough from case to case to
        // identify it.
        SCOPED_TRACE(c.firstLine);
        const ToolRun run = runTool(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        const std::string usage =
            "usage: qern-xml read [--encoding NAME] [--all] [--json] FILE "
            "PATH...\n       qern-xml transform FILE PATH VALUE\n       "
            "qern-xml --help | --version\n";
        // Compares all of stderr: the message, its line end and then either the full usage or
        // nothing. A usage text printed after a file error would fail here as well.
        EXPECT_EQ(run.err, c.firstLine + "\n" + (c.usage ? usage : ""));
    }
}

}  // namespace
