// One-off reads share the SAX2 readers that earlier reads left behind. Whatever a read did
// and however it ended, the next one must find a reader as good as new; a read started
// while another runs must not take the running one's.

#include "util/xml/XmlReader.h"

#include <gtest/gtest.h>
#include <boost/lexical_cast.hpp>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qern::util::xml {
namespace {

XmlReadResult read(const std::string& text, const XmlQuery& root,
                   const std::string& expected = std::string()) {
    return readXml(text, root, "", nullptr, expected);
}

std::uint32_t offsetOf(const XmlReadResult& result, std::int32_t handle, const std::string& text) {
    const char* start = nullptr;
    std::uint32_t length = 0;
    if (!result.fragment(handle, start, length)) return 0;
    return static_cast<std::uint32_t>(start - text.data());
}

// Reads whose every answer is known: the line of an error behind NEL characters, positions,
// spans, attributes by name (one of them not ASCII), prefixes, the encoding flag, and an
// entity that the document doesn't declare.
void expectReadsAsGoodAsNew() {
    {
        XmlQuery root;
        root.add(XmlQuery("/A", 1));
        const std::string text = "<?xml version=\"1.0\x85\x85\" encoding=\"ISO-8859-15\"?>\n<!x/>";
        const XmlReadResult result = read(text, root, "ISO-8859-15");
        EXPECT_EQ(result.errorKind(), XmlReadResult::ErrorKind::ParseError);
        EXPECT_EQ(
            result.errorText().rfind("Fehler bim Einlesen der XML-Daten in Zeile 2 Spalte 2", 0),
            0u)
            << result.errorText();
    }
    {
        const std::string text =
            "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\n"
            "<A xmlns:p=\"urn:p\"><B>1</B><B k=\"v\" \xFC=\"w\">Gr\xFC\xDF"
            "e</B></A>";
        XmlQuery root;
        const std::int32_t second = root.add(XmlQuery("/A[1]/B[2]", 1));
        const std::int32_t k = root.add(XmlQuery("/A/B/@k", 1));
        const std::int32_t umlaut = root.add(XmlQuery("/A/B/@\xFC", 1));
        const std::int32_t all = root.add(XmlQuery("//B", -1));
        const XmlReadResult result = read(text, root, "ISO-8859-15");
        ASSERT_FALSE(result.hasError()) << result.errorText();
        EXPECT_TRUE(result.encodingDeclared());
        EXPECT_EQ(result.value(second),
                  "Gr\xFC\xDF"
                  "e");
        EXPECT_EQ(offsetOf(result, second, text), text.find("Gr"));
        EXPECT_EQ(result.value(k), "v");
        EXPECT_EQ(result.value(umlaut), "w");
        EXPECT_EQ(result.count(all), 2u);
        EXPECT_EQ(result.prefixFor("urn:p"), "p");
    }
    {
        XmlQuery root;
        const std::int32_t a = root.add(XmlQuery("/A", 1));
        const std::string text = "<A>&e;</A>";
        const XmlReadResult result = read(text, root);
        EXPECT_EQ(result.errorKind(), XmlReadResult::ErrorKind::ParseError);
        EXPECT_EQ(result.errorText(),
                  "Fehler bim Einlesen der XML-Daten in Zeile 1 Spalte 7. Nachricht: \"entity "
                  "'e' not found\"");
        EXPECT_FALSE(result.found(a));
        EXPECT_FALSE(result.encodingDeclared());
    }
    {
        XmlQuery root;
        const std::int32_t c = root.add(XmlQuery("/A/C", 1));
        const std::string text = "<A><C>x</C></A>";
        const XmlReadResult result = read(text, root);
        ASSERT_FALSE(result.hasError()) << result.errorText();
        EXPECT_FALSE(result.encodingDeclared());
        EXPECT_EQ(result.value(c), "x");
        EXPECT_EQ(result.prefixFor("urn:p"), "");
    }
}

class ThrowingFunction : public ITransformationFunction {
public:
    std::string transform(const std::string&) override { throw std::runtime_error("kaputt"); }
};

// Each first read has its text on the heap only while it runs and its result is checked,
// so that a reader which kept looking at an earlier text would be caught by the address
// sanitizer.
void readOnce(const std::string& content, const XmlQuery& root, const std::string& expected,
              const std::function<void(const XmlReadResult&)>& check) {
    const auto text = std::make_unique<std::string>(content);
    check(read(*text, root, expected));
}

TEST(XmlReaderReuseTest, NoReadLeavesAnythingBehindForTheNext) {
    XmlQuery header;
    header.add(XmlQuery("/A/H", 1));
    header.add(XmlQuery("/A/H/@id", 1));
    XmlQuery any;
    any.add(XmlQuery("//B", -1));
    any.add(XmlQuery("//@\xFC", -1));
    const auto failsWith = [](XmlReadResult::ErrorKind kind) {
        return [kind](const XmlReadResult& result) { EXPECT_EQ(result.errorKind(), kind); };
    };
    const auto gives = [](const char* b, const char* attribute) {
        return [b, attribute](const XmlReadResult& result) {
            EXPECT_FALSE(result.hasError()) << result.errorText();
            EXPECT_EQ(result.value(0), b);
            EXPECT_EQ(result.value(1), attribute);
        };
    };

    const struct {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"stopped early in a long document",
         [&] {
             readOnce("<A><H id=\"1\">h</H>" + std::string(100000, ' ') + "<kaputt></A>", header,
                      "", gives("h", "1"));
         }},
        {"declared and used an entity",
         [&] {
             readOnce("<!DOCTYPE A [<!ENTITY e \"x\">]><A><B>&e;</B></A>", any, "",
                      [](const XmlReadResult& result) {
                          EXPECT_FALSE(result.hasError()) << result.errorText();
                          EXPECT_EQ(result.value(0), "x");
                      });
         }},
        // A parser that has read XML 1.1 takes NEL (0x85 in ISO-8859-15) for a line end
        // in the next document, whose error then names the wrong line.
        {"was XML 1.1",
         [&] {
             readOnce("<?xml version=\"1.1\" encoding=\"ISO-8859-15\"?><A><B>\x85</B></A>", any, "",
                      gives("\x85", ""));
         }},
        {"was XML 1.1 with a declaration it could not finish",
         [&] {
             readOnce("<?xml version=\"1.1\" encoding=\"\"?><A/>", any, "",
                      failsWith(XmlReadResult::ErrorKind::ParseError));
         }},
        {"matched a name that is not ASCII in UTF-8",
         [&] {
             readOnce("<?xml version=\"1.0\" encoding=\"UTF-8\"?><A \xC3\xBC=\"1\"><B/></A>", any,
                      "", gives("", "1"));
         }},
        {"counted a byte-order mark",
         [&] { readOnce("\xEF\xBB\xBF<A><B>1</B></A>", any, "", gives("1", "")); }},
        {"declared many namespaces",
         [&] {
             // Readers keep every namespace name they met; one that kept many is retired.
             std::string text = "<A";
             for (int i = 0; i < 5000; ++i)
                 text += " xmlns:p" + std::to_string(i) + "=\"urn:" + std::to_string(i) + "\"";
             readOnce(text + "><B>1</B></A>", any, "", gives("1", ""));
         }},
        {"declared the wrong encoding",
         [&] {
             readOnce("<?xml version=\"1.0\" encoding=\"UTF-8\"?><A><B/></A>", any, "ISO-8859-15",
                      failsWith(XmlReadResult::ErrorKind::WrongEncoding));
         }},
        {"expected an unknown encoding",
         [&] {
             readOnce("<A><B/></A>", any, "KEINES",
                      failsWith(XmlReadResult::ErrorKind::XmlException));
         }},
        {"broke off in the middle",
         [&] {
             readOnce("<A><B>1</B>" + std::string(3000, ' ') + "<kaputt></A>", any, "",
                      [](const XmlReadResult& result) {
                          EXPECT_EQ(result.errorKind(), XmlReadResult::ErrorKind::ParseError);
                          EXPECT_EQ(result.value(0), "1");
                      });
         }},
        {"declared an element with a faulty content model",
         [&] {
             readOnce("<!DOCTYPE A [<!ELEMENT A (a, (b, c), (d, (e, f) | g))?>]><A><B/></A>", any,
                      "", failsWith(XmlReadResult::ErrorKind::ParseError));
         }},
        {"grew its buffers for a huge attribute",
         [&] {
             readOnce("<A><B k=\"" + std::string(1u << 20, 'v') + "\">1</B></A>", any, "",
                      gives("1", ""));
         }},
        {"refused an entity",
         [&] {
             readOnce("<!DOCTYPE A [<!ENTITY e \"<b/>\">]><A/>", any, "",
                      failsWith(XmlReadResult::ErrorKind::ParseError));
         }},
        {"nested too deep",
         [&] {
             std::string deep;
             for (int i = 0; i < 5000; ++i)
                 deep += "<B>";
             readOnce(deep, any, "", failsWith(XmlReadResult::ErrorKind::ParseError));
         }},
        {"met a name outside ISO-8859-15",
         [&] {
             EXPECT_THROW(readOnce("<A><\xE4\xB8\x80/><B/></A>", any, "", gives("", "")),
                          std::runtime_error);
         }},
        {"failed on a bad path",
         [&] {
             XmlQuery bad;
             bad.add(XmlQuery("/A[x]", 1));
             EXPECT_THROW(readOnce("<A/>", bad, "", gives("", "")), boost::bad_lexical_cast);
         }},
        {"had a transformation function throw",
         [&] {
             ThrowingFunction function;
             XmlTransformations transformations;
             transformations.add("/A/B", function);
             const auto text = std::make_unique<std::string>("<A><B>1</B><B>2</B></A>");
             std::string output;
             EXPECT_THROW(readXml(text->data(), static_cast<std::uint32_t>(text->size()), any,
                                  transformations, output),
                          std::runtime_error);
         }},
    };
    // Each case after every other, so that whatever one leaves behind meets them all.
    for (const auto& before : cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(before.name) + ", then " + c.name);
            before.run();
            c.run();
            expectReadsAsGoodAsNew();
        }
    }
}

// Reads another document, resolves values of it and of a result made before the outer read
// started, and replaces the content with what it found.
class ReadingFunction : public ITransformationFunction {
public:
    explicit ReadingFunction(XmlReadResult earlier, std::int32_t handle)
        : earlier_(std::move(earlier)), handle_(handle) {}

    std::string transform(const std::string& old) override {
        const std::string inner = "<X><Y>" + old + "</Y><kaputt></X>";
        const std::string found = readXmlValue(inner, "/X/Y");
        // A nested transformation read, one level further down.
        const std::string rewritten = transformXml("<X><Y>" + old + "</Y></X>", "/X/Y", "neu");
        XmlQuery root;
        const std::int32_t y = root.add(XmlQuery("/X/Y", -1));
        const XmlReadResult broken = read(inner, root);
        if (broken.errorKind() != XmlReadResult::ErrorKind::ParseError || !broken.found(y))
            return "?";
        return found + "|" + rewritten + "|" + earlier_.value(handle_);
    }

private:
    XmlReadResult earlier_;
    std::int32_t handle_;
};

TEST(XmlReaderReuseTest, AReadStartedInsideAReadGetsAReaderOfItsOwn) {
    XmlQuery first;
    const std::int32_t v = first.add(XmlQuery("/V", 1));
    const std::string earlierText = "<V>fr\xFCher</V>";
    const XmlReadResult earlier = read(earlierText, first, "ISO-8859-15");

    ReadingFunction function(earlier, v);
    XmlTransformations transformations;
    transformations.add("/A/B", function);
    const std::string text = "<A><B>1</B><C k=\"x\"/><B>2</B></A>";
    XmlQuery root;
    const std::int32_t b = root.add(XmlQuery("/A/B", -1));
    const std::int32_t k = root.add(XmlQuery("/A/C/@k", -1));
    std::string output;
    const XmlReadResult result = readXml(text.data(), static_cast<std::uint32_t>(text.size()), root,
                                         transformations, output);
    ASSERT_FALSE(result.hasError()) << result.errorText();
    EXPECT_EQ(output,
              "<A><B>1|<X><Y>neu</Y></X>|fr\xFCher</B><C "
              "k=\"x\"/><B>2|<X><Y>neu</Y></X>|fr\xFCher</B></A>");
    EXPECT_EQ(result.values(b), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(result.value(k), "x");
    expectReadsAsGoodAsNew();
}

// A reused state keeps the compiled queries of its last read for the next read that asks
// the same; that read must find only its own matches, also where the stop path or a
// pattern that the path matcher follows comes after the queries' patterns.
TEST(XmlReaderReuseTest, AReadWithTheQueriesOfTheLastFindsOnlyItsOwnMatches) {
    struct Query {
        std::string path;
        std::int32_t maxCount;
        std::string child;  // with a limit of 1, none if empty
    };
    struct Case {
        std::vector<Query> queries;
        std::string stopPath;
        std::string text;
        std::vector<std::vector<std::string>> values;  // per query; a child's per match
    };
    const std::vector<Query> two = {{"/A/B", 1, ""}, {"//C", -1, ""}};
    const std::vector<Case> cases = {
        {two, "", "<A><B>1</B><C>x</C></A>", {{"1"}, {"x"}}},
        {two, "", "<A><C>y</C><C>z</C></A>", {{}, {"y", "z"}}},
        {two, "//S", "<A><B>1</B><C>x</C><S/><C>w</C></A>", {{"1"}, {"x"}}},
        {{{"/A/B", 2, ""}, {"//C", -1, ""}}, "", "<A><B>1</B><B>2</B></A>", {{"1", "2"}, {}}},
        {{{"/A/D", 1, ""}, {"//C", -1, ""}}, "", "<A><B>1</B><D>d</D></A>", {{"d"}, {}}},
        {{{"/A/R", -1, "F"}}, "", "<A><R><F>1</F></R><R><F>2</F></R></A>", {{"1", "2"}}},
        {{{"/A/R", -1, "F"}}, "", "<A><R><G/></R><R><F>3</F></R></A>", {{"", "3"}}},
    };
    for (std::size_t round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            XmlQuery root;
            for (const Query& q : c.queries) {
                XmlQuery query(q.path, q.maxCount);
                if (!q.child.empty()) query.add(XmlQuery(q.child, 1));
                root.add(std::move(query));
            }
            for (std::size_t again = 0; again < 2; ++again) {
                const XmlReadResult result = readXml(c.text, root, c.stopPath);
                ASSERT_FALSE(result.hasError()) << c.text << ": " << result.errorText();
                for (std::size_t i = 0; i < c.queries.size(); ++i) {
                    const auto handle = static_cast<std::int32_t>(i);
                    std::vector<std::string> got;
                    if (c.queries[i].child.empty()) {
                        got = result.values(handle);
                    } else {
                        for (const XmlReadResult& group : result.subResults(handle))
                            got.push_back(group.value(0));
                    }
                    EXPECT_EQ(got, c.values[i]) << c.text << " " << c.queries[i].path;
                }
            }
        }
    }
    expectReadsAsGoodAsNew();
}

// A reused state numbers the names it meets, and starts the numbers anew once they are
// many: the compiled queries that a later read takes over, and the steps of the path
// it reuses, must then go by the new numbers. After the restart, the names come in another
// order, so that old numbers stand for other names: Q gets the number R had.
TEST(XmlReaderReuseTest, ReadsAfterADocumentOfManyNamesStillTellTheNamesApart) {
    XmlQuery root;
    XmlQuery record("/A/R", -1);
    for (const char* field : {"F1", "F2", "F3", "F4"})
        record.add(XmlQuery(field, 1));
    const std::int32_t records = root.add(std::move(record));
    const std::int32_t anywhere = root.add(XmlQuery("//F2", -1));
    const auto expectFields = [&](const std::string& text) {
        const XmlReadResult result = read(text, root);
        ASSERT_FALSE(result.hasError()) << result.errorText();
        const std::vector<XmlReadResult> found = result.subResults(records);
        ASSERT_EQ(found.size(), 1u) << text;
        for (std::int32_t k = 0; k < 4; ++k)
            EXPECT_EQ(found[0].value(k), std::to_string(k + 1)) << text;
        EXPECT_EQ(result.values(anywhere), std::vector<std::string>{"2"}) << text;
    };
    expectFields("<A><R><F1>1</F1><F2>2</F2><F3>3</F3><F4>4</F4></R></A>");
    // Documents of a few hundred names each, since a reader that holds the names of
    // thousands at once is not kept.
    for (int document = 0; document < 8; ++document) {
        std::string many = "<A><R/>";
        for (int i = 0; i < 600; ++i)
            many += "<n" + std::to_string(document) + "_" + std::to_string(i) + "/>";
        many += "<R/></A>";
        ASSERT_FALSE(read(many, root).hasError());
        // Whichever document the numbers start anew after, the next read is this one.
        expectFields("<A><Q><F1>9</F1></Q><R><F4>4</F4><F3>3</F3><F2>2</F2><F1>1</F1></R></A>");
    }
    expectFields("<A><R><F2>2</F2><F1>1</F1><F4>4</F4><F3>3</F3></R></A>");
}

// A reused state hands a read the prefixes of an earlier read that declared the same; every
// read must still answer with its own declarations, and a name it can't convert must still
// fail the read that declares it.
TEST(XmlReaderReuseTest, EachReadAnswersWithItsOwnPrefixes) {
    struct Case {
        std::string text;
        std::vector<std::pair<std::string, std::string>> prefixes;  // URI, prefix
    };
    const std::vector<Case> cases = {
        {"<A xmlns:p=\"urn:p\" xmlns=\"urn:d\"/>", {{"urn:p", "p"}, {"urn:d", ""}}},
        {"<A xmlns:p=\"urn:p\" xmlns=\"urn:d\"/>", {{"urn:p", "p"}, {"urn:d", ""}}},
        {"<A xmlns:p=\"urn:p\" xmlns:q=\"urn:d\"/>", {{"urn:p", "p"}, {"urn:d", "q"}}},
        {"<A xmlns:p=\"urn:p\"/>", {{"urn:p", "p"}, {"urn:d", ""}}},
        {"<A/>", {{"urn:p", ""}}},
        {"<A xmlns:p=\"urn:p\"><B xmlns:p=\"urn:q\" xmlns:r=\"urn:p\"/></A>",
         {{"urn:p", "r"}, {"urn:q", "p"}}},
        {"<A xmlns:p=\"urn:p\"><B xmlns:p=\"urn:q\" xmlns:r=\"urn:p\"/></A>",
         {{"urn:p", "r"}, {"urn:q", "p"}}},
        {"<A xmlns:p=\"urn:p\"><B xmlns:p=\"urn:q\"/></A>", {{"urn:p", "p"}, {"urn:q", "p"}}},
        {"<A xmlns:p=\"urn:p\" xmlns:x=\"urn:X\"/>", {{"urn:p", "p"}, {"urn:X", "x"}}},
    };
    XmlQuery root;
    root.add(XmlQuery("/A", 1));
    const XmlReadResult first = read(cases[0].text, root);
    for (std::size_t round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            const XmlReadResult result = read(c.text, root);
            ASSERT_FALSE(result.hasError()) << c.text << ": " << result.errorText();
            for (const auto& [uri, prefix] : c.prefixes)
                EXPECT_EQ(result.prefixFor(uri), prefix) << c.text << " " << uri;
        }
    }
    EXPECT_EQ(first.prefixFor("urn:p"), "p");
    EXPECT_EQ(first.prefixFor("urn:d"), "");

    // After reads that declared the same names up to there.
    for (const std::string& text :
         {std::string("<A xmlns:p=\"urn:p\" xmlns:z=\"urn:\xE4\xB8\x80\"/>"),
          std::string("<A xmlns:p=\"urn:p\" xmlns:\xE4\xB8\x80=\"urn:d\"/>")}) {
        read(cases[0].text, root);
        EXPECT_THROW(read(text, root), XmlTranscodingError) << text;
    }
    EXPECT_EQ(read(cases[0].text, root).prefixFor("urn:p"), "p");

    // A held state's later read answers with the declarations it read itself.
    const std::string text = "<A xmlns:p=\"urn:p\"><B>1</B><B xmlns:q=\"urn:q\">2</B></A>";
    XmlReaderStateHolder holder;
    XmlQuery b;
    b.add(XmlQuery("//B", 1));
    const XmlReadResult earlier = readXml(text, b, "", &holder);
    const XmlReadResult later = readXml(text, b, "", &holder);
    EXPECT_EQ(earlier.prefixFor("urn:p"), "p");
    EXPECT_EQ(earlier.prefixFor("urn:q"), "");
    EXPECT_EQ(later.prefixFor("urn:p"), "");
    EXPECT_EQ(later.prefixFor("urn:q"), "q");
    expectReadsAsGoodAsNew();
}

// A held state keeps its own reader, which no one-off read takes in between.
TEST(XmlReaderReuseTest, OneOffReadsBetweenTheReadsOfAHeldStateLeaveItAlone) {
    const std::string text = "<A><B>1</B><B>2</B><B>3</B></A>";
    XmlReaderStateHolder holder;
    XmlQuery one;
    const std::int32_t b = one.add(XmlQuery("//B", 1));
    EXPECT_EQ(readXml(text, one, "", &holder).value(b), "1");
    expectReadsAsGoodAsNew();
    EXPECT_EQ(readXml(text, one, "", &holder).value(b), "2");
    expectReadsAsGoodAsNew();
    EXPECT_EQ(readXml(text, one, "", &holder).value(b), "3");
}

}  // namespace
}  // namespace qern::util::xml
