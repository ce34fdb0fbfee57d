#include "tests/support/LoopbackListener.h"
#include "util/Platform.h"
#include "util/xml/XmlReadResult.h"
#include "util/xml/XmlReader.h"
#include "util/xml/detail/FragmentResolution.h"
#include "util/xml/detail/XmlValueTranscoder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace qern::util::xml {
namespace {

const char* const kMarker = "GEHEIME-MARKE-7f3a";

// Every hole shows up in the result: the marker in a value or in the error text, or a
// connection to the listener.
struct Outcome {
    XmlReadResult result;
    std::string values;
};

Outcome readAll(const std::string& text) {
    XmlQuery root;
    const std::int32_t all = root.add(XmlQuery("//", -1));
    Outcome outcome{readXml(text, root), ""};
    for (const XmlFragment& f : outcome.result.fragments(all)) {
        outcome.values.append(f.start, f.length).append("|");
    }
    try {
        for (const std::string& v : outcome.result.values(all))
            outcome.values += v + "|";
    } catch (const std::runtime_error& e) {
        outcome.values += e.what();
    }
    return outcome;
}

class LocalFile {
public:
    LocalFile(const std::string& name, const std::string& content) {
        const char* base = std::getenv("TMPDIR");
        path_ = std::string(base ? base : "/tmp") + "/qern-xml-" +
                std::to_string(platform::getpid()) + "-" + name;
        std::ofstream(path_) << content;
    }
    ~LocalFile() { std::remove(path_.c_str()); }
    std::string url() const { return "file://" + path_; }

private:
    std::string path_;
};

using qern::testing::LoopbackListener;

void expectRefused(const Outcome& outcome, const char* message) {
    EXPECT_EQ(outcome.result.errorKind(), XmlReadResult::ErrorKind::ParseError)
        << outcome.result.errorText();
    const std::string text = outcome.result.errorText();
    EXPECT_EQ(text.rfind("Fehler bim Einlesen der XML-Daten in Zeile ", 0), 0u) << text;
    EXPECT_NE(text.find(message), std::string::npos) << text;
    EXPECT_EQ(text.find(kMarker), std::string::npos) << text;
    EXPECT_EQ(outcome.values.find(kMarker), std::string::npos) << outcome.values;
}

TEST(XmlReaderHardeningTest, NeverOpensAnExternalEntityOrDtd) {
    const LocalFile marker("marker.txt", kMarker);
    const LocalFile dtd("marker.dtd", std::string("<!ENTITY m \"") + kMarker + "\">");
    const LocalFile parameterDtd("parameter.dtd", std::string("<!ENTITY m \"") + kMarker + "\">");
    LoopbackListener listener;
    const struct {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"general entity from a file",
         "<!DOCTYPE A [<!ENTITY e SYSTEM \"" + marker.url() + "\">]><A>&e;</A>",
         "unable to open external entity"},
        {"general entity from the network",
         "<!DOCTYPE A [<!ENTITY e SYSTEM \"" + listener.url("e") + "\">]><A>&e;</A>",
         "unable to open external entity"},
        {"parameter entity from a file",
         "<!DOCTYPE A [<!ENTITY % p SYSTEM \"" + parameterDtd.url() + "\"> %p;]><A>&m;</A>",
         "unable to open external entity"},
        {"parameter entity from the network",
         "<!DOCTYPE A [<!ENTITY % p SYSTEM \"" + listener.url("p") + "\"> %p;]><A>x</A>",
         "unable to open external entity"},
        // An entity from an external DTD is not a fault of the document, which may not
        // stand alone; it is merely not there.
        {"external DTD from a file", "<!DOCTYPE A SYSTEM \"" + dtd.url() + "\"><A>&m;</A>",
         nullptr},
        {"external DTD from the network",
         "<!DOCTYPE A SYSTEM \"" + listener.url("d") + "\"><A>&m;</A>", nullptr},
        {"external DTD and internal subset",
         "<!DOCTYPE A PUBLIC \"-//X//Y\" \"" + listener.url("s") +
             "\" [<!ENTITY n \"1\">]><A>&n;&m;</A>",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = readAll(c.text);
        if (c.message != nullptr) {
            expectRefused(outcome, c.message);
            continue;
        }
        EXPECT_FALSE(outcome.result.hasError()) << outcome.result.errorText();
        EXPECT_EQ(outcome.values.find(kMarker), std::string::npos) << outcome.values;
    }
    EXPECT_EQ(listener.connections(), 0);
}

TEST(XmlReaderHardeningTest, DocumentsThatOnlyNameAnExternalDtdStillParse) {
    LoopbackListener listener;
    const LocalFile dtd("named.dtd", "<!ELEMENT A (#PCDATA)>");
    for (const std::string& text :
         {"<!DOCTYPE A SYSTEM \"" + listener.url("a.dtd") + "\"><A>x</A>",
          "<!DOCTYPE A SYSTEM \"" + dtd.url() + "\" [<!ENTITY e \"y\">]><A>x</A>",
          "<!DOCTYPE A [<!ENTITY e SYSTEM \"" + listener.url("unused") + "\">]><A>x</A>"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(readXmlValue(text, "/A"), "x");
    }
    EXPECT_EQ(listener.connections(), 0);
}

std::string repeated(const std::string& piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

TEST(XmlReaderHardeningTest, EntityBombsEndAtOnce) {
    std::string laughs = "<!DOCTYPE A [<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 10; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"" +
                  repeated("&l" + std::to_string(i - 1) + ";", 10) + "\">";
    }
    laughs += "]><A>&l9;</A>";
    const std::string longValue = repeated("x", 100000);
    const std::string withinCap = repeated("y", 1000);
    const struct {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"nested expansion", laughs, "Die Entit\xE4t 'l1' wird abgelehnt"},
        {"long value many times into an attribute",
         "<!DOCTYPE A [<!ENTITY x \"" + longValue + "\">]><A a=\"" + repeated("&x;", 10000) +
             "\"/>",
         "Die Entit\xE4t 'x' wird abgelehnt: ihr Wert ist l\xE4nger als 1024 Zeichen"},
        {"short value beyond the expansion limit",
         "<!DOCTYPE A [<!ENTITY y \"" + withinCap + "\">]><A>" + repeated("&y;", 100000) + "</A>",
         "entity expansions"},
        {"short value beyond the expansion limit in an attribute",
         "<!DOCTYPE A [<!ENTITY y \"" + withinCap + "\">]><A a=\"" + repeated("&y;", 100000) +
             "\"/>",
         "entity expansions"},
        {"parameter entity holding declarations",
         "<!DOCTYPE A [<!ENTITY % p \"<!ENTITY q 'z'>\"> %p;]><A>&q;</A>",
         "Die Entit\xE4t '%p' wird abgelehnt"},
        {"markup in a replacement text",
         "<!DOCTYPE A [<!ENTITY e \"&#60;B>x&#60;/B>\">]><A>&e;</A>",
         "Die Entit\xE4t 'e' wird abgelehnt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(readAll(c.text), c.message);
    }
    // A small text entity used a few times is fine; its span holds the reference as written.
    const std::string plain = "<!DOCTYPE A [<!ENTITY e \"xyz\">]><A><B>&e;</B><C>c</C></A>";
    EXPECT_EQ(readXmlFragment(plain, "/A/B"), "&e;");
    EXPECT_EQ(readXmlValue(plain, "/A/C"), "c");
}

TEST(XmlReaderHardeningTest, NestingDeeperThanTheLimitEndsTheRead) {
    const auto nested = [](int depth) {
        return repeated("<E>", depth) + "x" + repeated("</E>", depth);
    };
    XmlQuery root;
    root.add(XmlQuery("/E", -1));
    const std::string deep = nested(4097);
    const XmlReadResult refused = readXml(deep, root);
    EXPECT_EQ(refused.errorKind(), XmlReadResult::ErrorKind::ParseError);
    EXPECT_EQ(refused.errorText(),
              "Fehler bim Einlesen der XML-Daten in Zeile 1 Spalte 12292. Nachricht: \"Die "
              "Elemente sind tiefer als 4096 Ebenen verschachtelt\"");
    const std::string limit = nested(4096);
    const XmlReadResult accepted = readXml(limit, root);
    EXPECT_FALSE(accepted.hasError()) << accepted.errorText();
    EXPECT_EQ(readXmlValue(limit, "//E//"), "x");
}

TEST(XmlReaderHardeningTest, TheFragmentParserOpensNothingEither) {
    const LocalFile marker("fragment.txt", kMarker);
    std::string failed;
    const auto transcoder = XmlValueTranscoder::make("ISO-8859-15", "ISO-8859-15", failed);
    ASSERT_TRUE(transcoder);
    for (const std::string& fragment :
         {"&e;</r><!DOCTYPE r [<!ENTITY e SYSTEM \"" + marker.url() + "\">]><r>",
          "]]><!DOCTYPE r SYSTEM \"" + marker.url() + "\"><r>"}) {
        SCOPED_TRACE(fragment);
        try {
            const std::string value = resolveXmlFragment(
                "/P", fragment.data(), static_cast<std::uint32_t>(fragment.size()), *transcoder);
            ADD_FAILURE() << "resolved to " << value;
        } catch (const XmlValueError& e) {
            EXPECT_EQ(std::string(e.what()).find(kMarker), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace qern::util::xml
