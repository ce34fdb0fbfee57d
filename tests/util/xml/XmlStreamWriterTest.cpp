/*
 * Drives an XmlStreamWriter through short event sequences and compares what it appends to a
 * caller-owned string with literal bytes, in a compact and an indented layout. Most tests are
 * tables of lambdas, each case run against a fresh writer so that no state leaks between cases.
 * Refusals are checked for their exact message, and where hidden state matters a second writer
 * that skipped the refused call serves as the reference. The last three tests hand the output to
 * Xerces, whose platform must be initialised before the first parser exists and terminated after
 * the last one is gone.
 */
#include "util/xml/XmlStreamWriter.h"

#include <gtest/gtest.h>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <functional>
#include <memory>
#include <string>

namespace qern::util::xml {
namespace {

// What `writeStartDocument()` without arguments is expected to write for a writer made with
// ISO-8859-15. It also heads the document that is built by hand for Xerces. Being a char array, it
// has to be wrapped in std::string before a literal can be added to it.
constexpr char declaration[] = "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>";

using Events = void (*)(XmlStreamWriter&);

// Runs the events on a fresh writer and returns the text as they left it. No end document is added
// here, so a tag that the events leave pending shows up as `<a` without its `>`.
std::string write(Events events, bool indent = false) {
    std::string out;
    XmlStreamWriter writer(out, "ISO-8859-15", indent);
    events(writer);
    return out;
}

// The call must throw, and the text must match in full. The failures are recorded without leaving
// the caller, so checks on the output after this call still run. An exception of another type is
// not caught and fails the test by itself.
template <typename Call>
void expectWriterError(Call call, const std::string& message) {
    try {
        call();
        ADD_FAILURE() << "no exception, expected: " << message;
    } catch (const XmlStreamWriterException& e) {
        // `message` is a std::string, so this compares contents and not pointers.
        EXPECT_EQ(e.what(), message);
    }
}

// Runs `call`, and lets a refusal pass: for steps that may be refused in some states.
template <typename Call>
void tolerate(Call call) {
    try {
        call();
    } catch (const XmlStreamWriterException&) {
    }
}

// Events whose output shows the writer's whole state: whether a tag is open and which
// attributes it has, the open elements, whether the default namespace is still to be
// declared, and whether anything was written (the first line break).
void carryOn(XmlStreamWriter& w) {
    // Accepted if a tag is open and has no `k` yet, refused otherwise, so the attribute's presence
    // in the output tells these states apart.
    tolerate([&] { w.writeAttribute("k", "1"); });
    // Text ends a pending tag, as `>` or `/>` depending on the kind of element, which makes that
    // kind visible too.
    w.writeCharacters("t");
    // A default namespace that is still to be declared appears on `n`. If its URI holds a
    // forbidden byte, this call is refused again, which is why it is tolerated.
    tolerate([&] { w.writeStartElement("n"); });
    // Writes one end tag for each element still open, so an element left on the stack by a refused
    // call would show as a surplus tag.
    w.writeEndDocument();
}

// A refused call leaves the output and the writer as they were: carrying on after it
// writes what carrying on without it writes.
void expectRefused(const std::function<void(XmlStreamWriter&)>& before,
                   const std::function<void(XmlStreamWriter&)>& call, const std::string& message) {
    // Two comparisons are made: the text right after the refusal, which catches appended bytes,
    // and the text after `carryOn`, which catches changes to the writer that no output shows yet.
    std::string out;
    XmlStreamWriter writer(out, "ISO-8859-15", true);
    before(writer);
    // A copy, because the writer goes on appending to `out` itself.
    const std::string written = out;
    expectWriterError([&] { call(writer); }, message);
    EXPECT_EQ(out, written);
    carryOn(writer);
    // The reference goes through the same steps without the refused call. If the refusal had used
    // up the default namespace declaration, for example, `n` would carry an `xmlns` here and none
    // in `out`.
    std::string without;
    XmlStreamWriter reference(without, "ISO-8859-15", true);
    before(reference);
    carryOn(reference);
    EXPECT_EQ(out, without);
}

// The bytes used in these tests mean the same in ISO-8859-15 and in Latin-1, so each
// byte is its own UTF-16 code unit.
std::u16string widen(const std::string& text) {
    std::u16string wide;
    // The cast matters where char is signed: 0xFC would otherwise be sign-extended to 0xFFFC
    // instead of becoming 0x00FC.
    for (const char c : text)
        wide.push_back(static_cast<unsigned char>(c));
    return wide;
}

// Xerces' DOM parser as an independent reader of what the writer wrote.
class XmlStreamWriterXercesTest : public ::testing::Test {
protected:
    // Runs once for the suite, before its first test. Xerces requires this call before any other
    // use of the library.
    static void SetUpTestSuite() { xercesc::XMLPlatformUtils::Initialize(); }
    // The fixture object, and `parser_` with it, is destroyed at the end of each test, so no
    // parser outlives this call.
    static void TearDownTestSuite() { xercesc::XMLPlatformUtils::Terminate(); }

    // The document element of `xml`, or null after a parse error (which fails the test).
    xercesc::DOMElement* parse(const std::string& xml) {
        // The document belongs to the parser. Replacing the parser frees the previous document, so
        // an element returned earlier is valid only until the next `parse` or the end of the test.
        parser_ = std::make_unique<xercesc::XercesDOMParser>();
        // Without namespace processing the nodes would have no namespace URI or local name, and
        // the lookups by namespace in the tests would find nothing.
        parser_->setDoNamespaces(true);
        // The documents parsed here have no DTD, so validating them would report errors that have
        // nothing to do with well-formedness.
        parser_->setValidationScheme(xercesc::XercesDOMParser::Val_Never);
        // Together with the next setting this keeps the parser from fetching anything outside the
        // buffer.
        parser_->setLoadExternalDTD(false);
        parser_->setDisableDefaultEntityResolution(true);
        // References are expanded into the surrounding text instead of becoming nodes of their
        // own, so values can be compared as plain strings.
        parser_->setCreateEntityReferenceNodes(false);
        // The source refers to the bytes of `xml` without copying them, so `xml` must live until
        // the parse is done. The last argument is a system id that serves to name the input.
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(),
                                          "writer output");
        parser_->parse(source);
        // An EXPECT, since the ASSERT macros return without a value and can't be used in a
        // function that returns a pointer. Callers therefore have to check for null before they
        // use the result.
        EXPECT_EQ(parser_->getErrorCount(), 0u) << xml;
        if (parser_->getErrorCount() != 0) return nullptr;
        return parser_->getDocument()->getDocumentElement();
    }

    // Xerces gives null where a node has no such value, for example the namespace URI of an
    // element in no namespace. Building a string from null is undefined, so null becomes the empty
    // string and a wrong result fails as a normal comparison.
    static std::u16string text(const XMLCh* value) { return value ? value : u""; }

    // Kept as a member so that the document outlives `parse` and the test can walk through it.
    std::unique_ptr<xercesc::XercesDOMParser> parser_;
};

TEST(XmlStreamWriterTest, WritesTheWorkedExample) {
    const auto out = write(
        [](XmlStreamWriter& w) {
            w.writeStartDocument();
            w.writeStartElement("a");
            w.writeAttribute("x", "1&2");
            w.writeStartElement("b");
            w.writeCharacters("t<u");
            w.writeEndElement();
            w.writeEmptyElement("c");
            w.writeEndElement();
            w.writeEndDocument();
        },
        true);
    // `a` follows the declaration, so it gets a line break but no tab, while its children get one
    // tab. `</b>` stays next to its text, and `</a>` moves to a line of its own because `a` has
    // child elements.
    EXPECT_EQ(out, std::string(declaration) +
                       "\r\n<a x=\"1&amp;2\">\r\n\t<b>t&lt;u</b>\r\n\t<c/>\r\n</a>");
}

TEST(XmlStreamWriterTest, LaysOutElementTagsAndInstructionsOnly) {
    const Events events = [](XmlStreamWriter& w) {
        w.writeStartElement("r");
        w.writeComment("c");
        w.writeStartElement("a");
        w.writeAttribute("k", "v");
        w.writeCharacters("x");
        w.writeEndElement();
        // Text does not hold off the layout: `b` still starts a new line after `tail`, which adds
        // white space to mixed content.
        w.writeCharacters("tail");
        w.writeStartElement("b");
        w.writeStartElement("c");
        // Three elements are open here, `r`, `b` and `c`, so the instruction is indented by three
        // tabs. It starts its own line, yet `</c>` follows it directly, as an instruction does not
        // count as a child element.
        w.writeProcessingInstruction("pi", "d");
        w.writeEndElement();
        w.writeEmptyElement("d");
        // CDATA, raw text and the doctype go right behind `<d/>`. They do not cancel the line
        // break of `</b>`, which is due because `b` has child elements.
        w.writeCData("z");
        w.writeRaw("R");
        w.writeDtd("D");
        w.writeEndElement();
        w.writeEndDocument();
    };
    EXPECT_EQ(write(events, true),
              "<r><!--c-->"
              "\r\n\t<a k=\"v\">x</a>tail"
              "\r\n\t<b>"
              "\r\n\t\t<c>"
              "\r\n\t\t\t<?pi d?></c>"
              "\r\n\t\t<d/><![CDATA[z]]>R<!DOCTYPE D>"
              "\r\n\t</b>"
              "\r\n</r>");
    // The same events without indentation give the same markup with the line breaks and tabs gone
    // and nothing else changed.
    EXPECT_EQ(write(events, false),
              "<r><!--c--><a k=\"v\">x</a>tail<b><c><?pi d?></c><d/><![CDATA[z]]>R<!DOCTYPE D>"
              "</b></r>");
}

// Deep documents are indented as deep as they nest, past any indentation kept at hand.
TEST(XmlStreamWriterTest, IndentsEveryLevelOfADeepDocument) {
    // A constant expression, so the lambda below can use it without capturing it and still convert
    // to the function pointer `Events`.
    constexpr int depth = 40;
    const Events events = [](XmlStreamWriter& w) {
        // Names of different length and form alternate, so an end tag that took the wrong name
        // from the open elements, or cut it wrongly, would show at once.
        for (int level = 0; level < depth; ++level)
            w.writeStartElement(level % 2 == 0 ? "e" : "p:langer-name");
        w.writeCharacters("x");
        w.writeEndDocument();
    };
    // The expected text is computed from the layout rule: level n is preceded by a line break and
    // n tabs, which comes to 39 tabs at the innermost level.
    std::string want;
    for (int level = 0; level < depth; ++level) {
        // Level 0 is the first output and so has no line break before it.
        if (level > 0) want += "\r\n" + std::string(static_cast<std::size_t>(level), '\t');
        want += level % 2 == 0 ? "<e>" : "<p:langer-name>";
    }
    want += "x";
    for (int level = depth - 1; level >= 0; --level) {
        // The innermost element, level 39, holds text and no element, so its end tag stays on the
        // same line. Levels 38 down to 0 each get a line break and as many tabs as their level.
        if (level < depth - 1) want += "\r\n" + std::string(static_cast<std::size_t>(level), '\t');
        want += level % 2 == 0 ? "</e>" : "</p:langer-name>";
    }
    EXPECT_EQ(write(events, true), want);
}

TEST(XmlStreamWriterTest, FirstOutputNeverStartsWithALineBreak) {
    const struct {
        const char* name;
        Events events;
        const char* want;
    } cases[] = {
        {"start element", [](XmlStreamWriter& w) { w.writeStartElement("a"); }, "<a"},
        {"empty element", [](XmlStreamWriter& w) { w.writeEmptyElement("a"); }, "<a"},
        {"instruction", [](XmlStreamWriter& w) { w.writeProcessingInstruction("p"); }, "<?p?>"},
        {"nothing written before",
         [](XmlStreamWriter& w) {
             // These three calls append no bytes, so the start element after them still counts as
             // the first output. A writer that noted the call instead of the bytes would begin
             // with a line break.
             w.writeTextElementIfNotEmpty("n", "");
             w.writeRaw("");
             w.writeCharacters("");
             w.writeStartElement("a");
         },
         "<a"},
        {"text before",
         [](XmlStreamWriter& w) {
             // A single space is enough to count as output, so `a` then starts on a new line.
             w.writeCharacters(" ");
             w.writeStartElement("a");
         },
         " \r\n<a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(write(c.events, true), c.want);
    }
}

TEST(XmlStreamWriterTest, AppendsToTheCallersTextAndLeavesItOnDestruction) {
    std::string out = "kept";
    {
        // The inner scope makes the destructor run before the comparison. The destructor appends
        // nothing: `b` keeps its missing `>`, and neither element gets an end tag.
        XmlStreamWriter writer(out, "ISO-8859-15", true);
        writer.writeStartElement("a");
        writer.writeStartElement("b");
        writer.writeAttribute("x", "1");
    }
    // The writer's own first output is not broken, whatever the text held before.
    EXPECT_EQ(out, "kept<a>\r\n\t<b x=\"1\"");
}

TEST(XmlStreamWriterTest, WritesElementForms) {
    const struct {
        const char* name;
        Events events;
        const char* want;
    } cases[] = {
        {"start then end is never the short form",
         [](XmlStreamWriter& w) {
             // A start tag is closed with `>` even if nothing follows it but its end tag. The
             // short form comes from `writeEmptyElement` or from a text element with empty text.
             w.writeStartElement("b");
             w.writeEndElement();
         },
         "<b></b>"},
        {"attributes follow one another, also in an empty element",
         [](XmlStreamWriter& w) {
             // The empty element stays pending as `<c`, so attributes can still be added. The
             // closing `/>` is written by the event that ends the tag, here the end of the
             // document.
             w.writeEmptyElement("c");
             w.writeAttribute("x", "1");
             w.writeAttribute("y", "");
             w.writeEndDocument();
         },
         "<c x=\"1\" y=\"\"/>"},
        {"empty text element",
         [](XmlStreamWriter& w) {
             w.writeStartElement("r");
             // With empty text this writes the short form `<n/>`, which is still laid out as a
             // child element and moves `</r>` to its own line.
             w.writeTextElement("n", "");
             w.writeEndDocument();
         },
         "<r>\r\n\t<n/>\r\n</r>"},
        {"text element",
         [](XmlStreamWriter& w) {
             w.writeStartElement("r");
             w.writeTextElement("n", "a&b");
             w.writeEndDocument();
         },
         "<r>\r\n\t<n>a&amp;b</n>\r\n</r>"},
        {"empty text element if not empty: nothing, not even the closing of the tag",
         [](XmlStreamWriter& w) {
             w.writeStartElement("r");
             // The call has no effect at all, so `r` is still waiting for its `>` and could take
             // more attributes.
             w.writeTextElementIfNotEmpty("n", "");
         },
         "<r"},
        {"text element if not empty",
         [](XmlStreamWriter& w) {
             w.writeStartElement("r");
             w.writeTextElementIfNotEmpty("n", "t");
             w.writeEndDocument();
         },
         "<r>\r\n\t<n>t</n>\r\n</r>"},
        {"end document closes the pending tag and every open element",
         [](XmlStreamWriter& w) {
             // `c` has no child element, so `<c></c>` stays on one line, while `b` and `a` end on
             // lines of their own.
             w.writeStartElement("a");
             w.writeStartElement("b");
             w.writeStartElement("c");
             w.writeEndDocument();
         },
         "<a>\r\n\t<b>\r\n\t\t<c></c>\r\n\t</b>\r\n</a>"},
        {"declaration with its own version, then its own encoding too",
         [](XmlStreamWriter& w) {
             // A single argument is the version, and the encoding is then the writer's own. With
             // two arguments the encoding comes first and the version second, and both are
             // strings, so swapping them would compile.
             w.writeStartDocument("1.1");
             w.writeStartDocument("UTF-8", "1.0");
         },
         "<?xml version=\"1.1\" encoding=\"ISO-8859-15\"?>"
         "\r\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
        {"no order is imposed on the document",
         [](XmlStreamWriter& w) {
             // Two root elements, and a declaration and a doctype after them, are all accepted. A
             // caller who needs a well-formed document has to keep the order himself. The
             // declaration starts a new line, the doctype does not.
             w.writeEmptyElement("a");
             w.writeEmptyElement("b");
             w.writeStartDocument();
             w.writeDtd("a");
         },
         "<a/>\r\n<b/>\r\n<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><!DOCTYPE a>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(write(c.events, true), c.want);
    }
}

TEST(XmlStreamWriterTest, EndElementWithNothingOpenThrowsAfterClosingThePendingTag) {
    const std::string message =
        "Fehler beim schreiben eines Elementendes: Es gibt kein offenes Element.";
    std::string out;
    XmlStreamWriter writer(out, "ISO-8859-15", false);
    // On a fresh writer there is no pending tag either, so the failure leaves the text empty.
    expectWriterError([&] { writer.writeEndElement(); }, message);
    EXPECT_EQ(out, "");

    // An empty element is never among the open elements, so there is nothing to end. The pending
    // `<c` is still completed to `<c/>` before the exception, so unlike many other refusals this
    // one can change the output.
    writer.writeEmptyElement("c");
    expectWriterError([&] { writer.writeEndElement(); }, message);
    EXPECT_EQ(out, "<c/>");

    writer.writeStartElement("a");
    writer.writeEndElement();
    // With nothing open and no tag pending, the end of the document writes nothing and does not
    // throw.
    writer.writeEndDocument();
    expectWriterError([&] { writer.writeEndElement(); }, message);
    EXPECT_EQ(out, "<c/><a></a>");

    // Still usable: nothing was pushed or popped by the failures.
    writer.writeStartElement("d");
    writer.writeEndDocument();
    EXPECT_EQ(out, "<c/><a></a><d></d>");
}

TEST(XmlStreamWriterTest, AttributeWithoutOpenTagThrowsAndAppendsNothing) {
    const std::string message =
        "Kann Attribut nicht schreiben, weil kein aktuelles Element vorhanden ist";
    const struct {
        const char* name;
        Events before;
    } situations[] = {
        {"fresh writer", [](XmlStreamWriter&) {}},
        {"after text",
         [](XmlStreamWriter& w) {
             w.writeStartElement("a");
             w.writeCharacters("t");
         }},
        {"after an end tag",
         [](XmlStreamWriter& w) {
             w.writeStartElement("a");
             w.writeEndElement();
         }},
        {"after a comment",
         [](XmlStreamWriter& w) {
             // The comment completes the pending `<a` to `<a/>`, after which the element can take
             // no more attributes.
             w.writeEmptyElement("a");
             w.writeComment("c");
         }},
    };
    const struct {
        const char* name;
        Events attribute;
    } attributes[] = {
        {"plain", [](XmlStreamWriter& w) { w.writeAttribute("k", "v"); }},
        // The open tag is checked before the namespace is looked up.
        {"namespace form", [](XmlStreamWriter& w) { w.writeAttribute("urn:unknown", "k", "v"); }},
        {"prefix form", [](XmlStreamWriter& w) { w.writeAttribute("p", "urn:x", "k", "v"); }},
        {"namespace declaration", [](XmlStreamWriter& w) { w.writeNamespace("p", "urn:x"); }},
        {"default namespace declaration",
         [](XmlStreamWriter& w) { w.writeDefaultNamespace("urn:x"); }},
    };
    // All five attribute forms are tried in all four situations, 20 pairs, so a form that bypasses
    // the check for an open tag can't hide behind the others.
    for (const auto& s : situations) {
        for (const auto& a : attributes) {
            SCOPED_TRACE(std::string(s.name) + ", " + a.name);
            // A writer per pair: what one form does to the writer must not decide the outcome of
            // the next.
            std::string out;
            XmlStreamWriter writer(out, "ISO-8859-15", true);
            s.before(writer);
            const std::string before = out;
            expectWriterError([&] { a.attribute(writer); }, message);
            EXPECT_EQ(out, before);
        }
    }
}

TEST(XmlStreamWriterTest, UnknownNamespaceThrowsWithTheStateOfEachOperation) {
    const struct {
        const char* name;
        Events call;
        const char* want;
    } cases[] = {
        // Nothing appended: the pending start tag is still open afterwards.
        {"start element", [](XmlStreamWriter& w) { w.writeStartElement("urn:x", "e"); }, "<r"},
        {"text element", [](XmlStreamWriter& w) { w.writeTextElement("urn:x", "e", "t"); }, "<r"},
        {"text element if not empty",
         [](XmlStreamWriter& w) { w.writeTextElementIfNotEmpty("urn:x", "e", "t"); }, "<r"},
        {"attribute", [](XmlStreamWriter& w) { w.writeAttribute("urn:x", "k", "v"); }, "<r"},
        // The pending tag has been closed first.
        {"empty element", [](XmlStreamWriter& w) { w.writeEmptyElement("urn:x", "e"); }, "<r>"},
        {"empty text element", [](XmlStreamWriter& w) { w.writeTextElement("urn:x", "e", ""); },
         "<r>"},
        {"prefix set but empty",
         [](XmlStreamWriter& w) {
             // An empty prefix does not make the URI known. Names without a prefix come from the
             // default namespace and not from a mapping to an empty prefix.
             w.setPrefix("", "urn:x");
             w.writeStartElement("urn:x", "e");
         },
         "<r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        XmlStreamWriter writer(out, "ISO-8859-15", true);
        // The writer knows some other namespace, so the lookup has to compare URIs and can't
        // succeed just because a prefix exists.
        writer.setPrefix("p", "urn:other");
        writer.writeStartElement("r");
        expectWriterError([&] { c.call(writer); }, "Namensraum nicht gefunden");
        // A text element with text fails as a start element does, leaving `<r`. One without text
        // fails as an empty element does, leaving `<r>`.
        EXPECT_EQ(out, c.want);
    }

    std::string out;
    XmlStreamWriter writer(out, "ISO-8859-15", false);
    // Asking for the prefix directly fails with the same message as writing with the unknown URI.
    expectWriterError([&] { writer.getPrefix("urn:x"); }, "Namensraum nicht gefunden");
    writer.writeStartElement("r");
    expectWriterError([&] { writer.writeStartElement("urn:x", "e"); }, "Namensraum nicht gefunden");
    // The start tag is still open for attributes, and an empty text looks nothing up.
    writer.writeAttribute("k", "v");
    // The empty text is noticed before the unknown URI is looked up, so this neither throws nor
    // closes the tag of `r`.
    writer.writeTextElementIfNotEmpty("urn:x", "e", "");
    writer.writeEndDocument();
    EXPECT_EQ(out, "<r k=\"v\"></r>");
}

TEST(XmlStreamWriterTest, RefusesBytesThatXmlAllowsNowhere) {
    const Events fresh = [](XmlStreamWriter&) {};
    // Leaves `r` pending, so `expectRefused` also notices if a refused call has already written
    // the closing `>`. The prefix lets the namespace forms get past the lookup and reach the check
    // of the value.
    const Events open = [](XmlStreamWriter& w) {
        w.setPrefix("p", "urn:x");
        w.writeStartElement("r");
    };
    // `setDefaultNamespace` takes the URI without looking at its bytes. The refusal comes from the
    // first element that would have to declare it.
    const Events badNamespace = [](XmlStreamWriter& w) { w.setDefaultNamespace("urn:\x02"); };
    const struct {
        const char* name;
        Events before;
        Events call;
        const char* message;
    } cases[] = {
        {"text", open, [](XmlStreamWriter& w) { w.writeCharacters("a\x01"); },
         "Zeichen 0x01 ist in XML nicht erlaubt"},
        {"text of a length, after a byte to escape", open,
         [](XmlStreamWriter& w) { w.writeCharacters("a<\0b", 3); },
         "Zeichen 0x00 ist in XML nicht erlaubt"},
        {"attribute value", open, [](XmlStreamWriter& w) { w.writeAttribute("k", "a&\x1F"); },
         "Zeichen 0x1F ist in XML nicht erlaubt"},
        {"attribute value of a namespace", open,
         [](XmlStreamWriter& w) { w.writeAttribute("urn:x", "k", "\x1F"); },
         "Zeichen 0x1F ist in XML nicht erlaubt"},
        {"namespace declaration", open,
         [](XmlStreamWriter& w) { w.writeNamespace("q", "urn:\x0B"); },
         "Zeichen 0x0B ist in XML nicht erlaubt"},
        {"default namespace declaration", open,
         [](XmlStreamWriter& w) { w.writeDefaultNamespace("\x0C"); },
         "Zeichen 0x0C ist in XML nicht erlaubt"},
        {"automatic declaration of a start tag", badNamespace,
         [](XmlStreamWriter& w) { w.writeStartElement("r"); },
         "Zeichen 0x02 ist in XML nicht erlaubt"},
        {"automatic declaration of an empty tag", badNamespace,
         [](XmlStreamWriter& w) { w.writeEmptyElement("e"); },
         "Zeichen 0x02 ist in XML nicht erlaubt"},
        {"automatic declaration of a text element", badNamespace,
         [](XmlStreamWriter& w) { w.writeTextElement("n", "t"); },
         "Zeichen 0x02 ist in XML nicht erlaubt"},
        {"comment", open, [](XmlStreamWriter& w) { w.writeComment("\x08"); },
         "Zeichen 0x08 ist in XML nicht erlaubt"},
        {"CDATA", open, [](XmlStreamWriter& w) { w.writeCData("]]>\x0E"); },
         "Zeichen 0x0E ist in XML nicht erlaubt"},
        {"instruction", open,
         [](XmlStreamWriter& w) { w.writeProcessingInstruction("p", "?>\x10"); },
         "Zeichen 0x10 ist in XML nicht erlaubt"},
        {"declaration", fresh, [](XmlStreamWriter& w) { w.writeStartDocument("\x7F\x11", "1.0"); },
         "Zeichen 0x11 ist in XML nicht erlaubt"},
        {"raw", open, [](XmlStreamWriter& w) { w.writeRaw("<x/>\x1B"); },
         "Zeichen 0x1B ist in XML nicht erlaubt"},
        {"doctype", fresh, [](XmlStreamWriter& w) { w.writeDtd("r\x05"); },
         "Zeichen 0x05 ist in XML nicht erlaubt"},
        {"text element", open, [](XmlStreamWriter& w) { w.writeTextElement("n", "\x01"); },
         "Zeichen 0x01 ist in XML nicht erlaubt"},
        {"text element of a namespace", open,
         [](XmlStreamWriter& w) { w.writeTextElement("urn:x", "n", "a\x7F\x01"); },
         "Zeichen 0x01 ist in XML nicht erlaubt"},
        {"text element if not empty", open,
         [](XmlStreamWriter& w) { w.writeTextElementIfNotEmpty("n", "\x1F"); },
         "Zeichen 0x1F ist in XML nicht erlaubt"},
    };
    // The whole input has to pass before a byte is written. In `a<\0b` with length 3 the writer
    // meets `<` first, and escaping while checking would leave `a&lt;` behind when 0x00 is found.
    // The message names the offending byte: for `a\x7F\x01` that is 0x01, since 0x7F is allowed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(c.before, c.call, c.message);
    }
}

TEST(XmlStreamWriterTest, RefusesNamesANamespaceAwareReaderWouldNotTake) {
    using Write = void (*)(XmlStreamWriter&, const std::string&);
    const struct {
        const char* operation;
        Write write;
    } operations[] = {
        {"start element", [](XmlStreamWriter& w, const std::string& n) { w.writeStartElement(n); }},
        {"empty element", [](XmlStreamWriter& w, const std::string& n) { w.writeEmptyElement(n); }},
        {"text element",
         [](XmlStreamWriter& w, const std::string& n) { w.writeTextElement(n, "t"); }},
        {"empty text element",
         [](XmlStreamWriter& w, const std::string& n) { w.writeTextElement(n, ""); }},
        {"text element if not empty",
         [](XmlStreamWriter& w, const std::string& n) { w.writeTextElementIfNotEmpty(n, "t"); }},
        {"attribute", [](XmlStreamWriter& w, const std::string& n) { w.writeAttribute(n, "v"); }},
    };
    // A name may have one colon at most, with a valid part on either side. `a:1b` fails because
    // the second part starts with a digit. `a\x01` is reported as a bad name and not as a
    // forbidden byte, so names are checked first.
    const std::string bad[] = {"",    "1a", "-a", ".a",   "a b",   "a>b",  "a\tb",  "a=b",
                               "a/b", ":a", "a:", "a::b", "a:b:c", "a:1b", "a\x01", "a\"b"};
    for (const auto& o : operations) {
        for (const std::string& name : bad) {
            SCOPED_TRACE(std::string(o.operation) + " " + name);
            std::string out;
            XmlStreamWriter writer(out, "ISO-8859-15", true);
            writer.writeStartElement("r");
            // The umlaut is written as the single byte 0xFC, which keeps the expected text
            // independent of the source file's encoding. The escape ends before `l`, as that is
            // not a hexadecimal digit.
            expectWriterError([&] { o.write(writer, name); },
                              "Ung\xFCltiger XML-Name: \"" + name + "\"");
            // The empty element leaves the tag of `r` pending too, so the name is checked before
            // that tag is closed.
            EXPECT_EQ(out, "<r");
        }
        // Bytes above 127 belong to the encoding and pass.
        for (const char* name : {"a", "_a", "Z9", "a-b.c_", "p:q", "\xE4\xF6", "\xA4-1"}) {
            SCOPED_TRACE(std::string(o.operation) + " " + name);
            std::string out;
            XmlStreamWriter writer(out, "ISO-8859-15", false);
            writer.writeStartElement("r");
            o.write(writer, name);
            // The operations give different markup around the name, so it is enough here that the
            // name arrives unchanged.
            EXPECT_NE(out.find(name), std::string::npos) << out;
        }
    }

    const Events open = [](XmlStreamWriter& w) { w.writeStartElement("r"); };
    const Events badPrefix = [](XmlStreamWriter& w) {
        // `setPrefix` accepts the malformed prefix. The name is rejected once the prefix is joined
        // to a local part, for example as `1p:e`.
        w.setPrefix("1p", "urn:x");
        w.writeStartElement("r");
    };
    const struct {
        const char* name;
        Events before;
        Events call;
    } prefixed[] = {
        {":c", open, [](XmlStreamWriter& w) { w.writeStartElement("", "c", "urn:u"); }},
        {"p:", open, [](XmlStreamWriter& w) { w.writeStartElement("p", "", "urn:u"); }},
        {"p:a:b", open, [](XmlStreamWriter& w) { w.writeStartElement("p", "a:b", "urn:u"); }},
        {"1p:e", open, [](XmlStreamWriter& w) { w.writeEmptyElement("1p", "urn:u", "e"); }},
        {":e", open, [](XmlStreamWriter& w) { w.writeEmptyElement("", "urn:u", ":e"); }},
        {":d", open, [](XmlStreamWriter& w) { w.writeAttribute("", "urn:u", "d", "4"); }},
        {"p:d e", open, [](XmlStreamWriter& w) { w.writeAttribute("p", "urn:u", "d e", "4"); }},
        {"xmlns:", open, [](XmlStreamWriter& w) { w.writeNamespace("", "urn:x"); }},
        {"xmlns:a:b", open, [](XmlStreamWriter& w) { w.writeNamespace("a:b", "urn:x"); }},
        {"1p:e", badPrefix, [](XmlStreamWriter& w) { w.writeStartElement("urn:x", "e"); }},
        // Refused before the pending tag is closed, unlike an unknown namespace.
        {"1p:e", badPrefix, [](XmlStreamWriter& w) { w.writeEmptyElement("urn:x", "e"); }},
        {"1p:k", badPrefix, [](XmlStreamWriter& w) { w.writeAttribute("urn:x", "k", "v"); }},
        {"1p:e", badPrefix, [](XmlStreamWriter& w) { w.writeTextElement("urn:x", "e", "t"); }},
        {"1p:e", badPrefix, [](XmlStreamWriter& w) { w.writeTextElement("urn:x", "e", ""); }},
        {"a:b", open, [](XmlStreamWriter& w) { w.writeProcessingInstruction("a:b"); }},
        {"", open, [](XmlStreamWriter& w) { w.writeProcessingInstruction("", "d"); }},
    };
    // The first column is both the trace and the name quoted in the message, so it is the joined
    // name. With an empty prefix, the start element and attribute forms still add the colon,
    // giving `:c` and `:d`, while the empty element form leaves it out: there `:e` comes from the
    // local part itself. An instruction's target may have no colon at all, so even `a:b` is
    // refused.
    for (const auto& c : prefixed) {
        SCOPED_TRACE(c.name);
        expectRefused(c.before, c.call, "Ung\xFCltiger XML-Name: \"" + std::string(c.name) + "\"");
    }
}

TEST(XmlStreamWriterTest, RefusesCommentsThatWouldEndEarlyOrBadly) {
    // A trailing hyphen is refused because it would join the end mark: `a-` would become
    // `<!--a--->`, with `--` ahead of the real end. A single hyphen elsewhere is fine, as another
    // test shows with `-a-b->`.
    for (const char* text : {"--", "a--b", "-", "a-", "-->", "a-->b", "---", "<!-- x -->"}) {
        SCOPED_TRACE(text);
        // The second lambda captures `text`, which the std::function parameters permit and a plain
        // `Events` pointer would not.
        expectRefused([](XmlStreamWriter& w) { w.writeStartElement("r"); },
                      [&](XmlStreamWriter& w) { w.writeComment(text); },
                      "Ein Kommentar darf weder \"--\" enthalten noch auf \"-\" enden");
    }
}

TEST(XmlStreamWriterTest, EscapesByContext) {
    using Write = void (*)(XmlStreamWriter&, const std::string&);
    const Write text = [](XmlStreamWriter& w, const std::string& t) { w.writeCharacters(t); };
    const Write attribute = [](XmlStreamWriter& w, const std::string& t) {
        // An attribute needs a pending tag, and the end of the document then completes it to `/>`,
        // so the expected text is a whole element.
        w.writeEmptyElement("e");
        w.writeAttribute("a", t);
        w.writeEndDocument();
    };
    const Write comment = [](XmlStreamWriter& w, const std::string& t) { w.writeComment(t); };
    const Write instruction = [](XmlStreamWriter& w, const std::string& t) {
        // Passing data, even empty data, writes the space after the target: `<?p ?>`. The form
        // without data writes `<?p?>`.
        w.writeProcessingInstruction("p", t);
    };
    const Write raw = [](XmlStreamWriter& w, const std::string& t) { w.writeRaw(t); };
    const Write dtd = [](XmlStreamWriter& w, const std::string& t) { w.writeDtd(t); };
    const struct {
        const char* context;
        Write write;
        std::string input;
        std::string want;
    } cases[] = {
        {"text", text, "say \"hi\" & <go>", "say \"hi\" &amp; &lt;go&gt;"},
        {"text", text, "&&]]>", "&amp;&amp;]]&gt;"},
        {"text", text, "it's \t\r\n\x7F\x80\x9F\xFC\xA4", "it's \t\r\n\x7F\x80\x9F\xFC\xA4"},
        {"text", text, "", ""},
        {"attribute", attribute, "say \"hi\" & <go>",
         "<e a=\"say &quot;hi&quot; &amp; &lt;go&gt;\"/>"},
        {"attribute", attribute, "it's \t\xFC", "<e a=\"it's \t\xFC\"/>"},
        {"comment", comment, "<&>\"", "<!--<&>\"-->"},
        {"comment", comment, "-a-b->", "<!---a-b->-->"},
        {"comment", comment, "", "<!---->"},
        {"instruction", instruction, "x?>y", "<?p x?&gt;y?>"},
        {"instruction", instruction, "?>?>", "<?p ?&gt;?&gt;?>"},
        {"instruction", instruction, "", "<?p ?>"},
        {"instruction", instruction, "<&>\"?",
         "<?p <&>\"?"
         "?>"},
        {"raw", raw, "<x a=\"&\">", "<x a=\"&\">"},
        {"doctype", dtd, "r SYSTEM \"&\"", "<!DOCTYPE r SYSTEM \"&\">"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.context) + ": " + c.input);
        std::string out;
        XmlStreamWriter writer(out, "ISO-8859-15", true);
        c.write(writer, c.input);
        EXPECT_EQ(out, c.want);
    }
}

TEST(XmlStreamWriterTest, LengthFormsWriteExactlyLengthBytes) {
    std::string out;
    XmlStreamWriter writer(out, "ISO-8859-15", false);
    // The length counts input bytes before escaping: three bytes, `a<b`, become the six bytes
    // `a&lt;b`, and `&c` is not looked at.
    writer.writeCharacters("a<b&c", 3);
    writer.writeCharacters("plain", 2);
    writer.writeRaw("<x>", 2);
    // With length zero a null pointer is accepted and nothing is appended.
    writer.writeCharacters(nullptr, 0);
    EXPECT_EQ(out, "a&lt;bpl<x");
}

TEST(XmlStreamWriterTest, SplitsCDataAtEveryTerminator) {
    const struct {
        const char* input;
        const char* want;
    } cases[] = {
        {"a]]>b", "<![CDATA[a]]]]><![CDATA[>b]]>"},
        {"", "<![CDATA[]]>"},
        {"]]>", "<![CDATA[]]]]><![CDATA[>]]>"},
        {"x]]>y]]>z", "<![CDATA[x]]]]><![CDATA[>y]]]]><![CDATA[>z]]>"},
        {"]]>]]>", "<![CDATA[]]]]><![CDATA[>]]]]><![CDATA[>]]>"},
        {"]]]>>", "<![CDATA[]]]]]><![CDATA[>>]]>"},
        {"a]]b>c]", "<![CDATA[a]]b>c]]]>"},
        {"<&>\"", "<![CDATA[<&>\"]]>"},
    };
    // The cut goes between `]]` and `>`, so neither section contains the terminator: `a]]>b`
    // becomes a section with `a]]` and one with `>b`. In `]]]>>` the terminator starts at the
    // second bracket, giving `]]]` and `>>`. A lone `]` at the end needs no cut, because a reader
    // takes the last `]]>` as the end and keeps the bracket before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        std::string out;
        XmlStreamWriter writer(out, "ISO-8859-15", true);
        writer.writeCData(c.input);
        EXPECT_EQ(out, c.want);
    }

    std::string out;
    XmlStreamWriter writer(out, "ISO-8859-15", true);
    // CDATA closes the pending tag and, even with indentation on, gets no line break, which would
    // become part of the element's content.
    writer.writeStartElement("e");
    writer.writeCData("t");
    EXPECT_EQ(out, "<e><![CDATA[t]]>");
}

TEST(XmlStreamWriterTest, DeclaresNamespacesAndWritesPrefixesAsLookedUp) {
    const struct {
        const char* name;
        Events events;
        const char* want;
    } cases[] = {
        {"default namespace declared on the first element only, before own attributes",
         [](XmlStreamWriter& w) {
             // The declaration is written together with the tag's name, so it stands ahead of
             // attributes added later. `c` inherits it and gets none.
             w.setDefaultNamespace("urn:d");
             w.writeStartElement("r");
             w.writeAttribute("k", "v");
             w.writeEmptyElement("c");
             w.writeEndDocument();
         },
         "<r xmlns=\"urn:d\" k=\"v\"><c/></r>"},
        {"default namespace on a first empty element, value attribute-escaped",
         [](XmlStreamWriter& w) {
             w.setDefaultNamespace("urn:a&\"");
             w.writeEmptyElement("e");
             w.writeAttribute("k", "v");
             w.writeEndDocument();
         },
         "<e xmlns=\"urn:a&amp;&quot;\" k=\"v\"/>"},
        {"empty default namespace: no attribute, and one set later is never declared",
         [](XmlStreamWriter& w) {
             w.writeStartElement("r");
             // The first element has passed, so the writer regards the declaration as done
             // although there was nothing to declare. A caller who sets the namespace this late
             // has to reset the flag or write the declaration himself.
             w.setDefaultNamespace("urn:late");
             w.writeStartElement("c");
             w.writeEndDocument();
         },
         "<r><c></c></r>"},
        {"declared flag suppresses, and reset re-arms the declaration",
         [](XmlStreamWriter& w) {
             w.setDefaultNamespace("urn:d");
             w.setDefaultNamespaceDeclared(true);
             w.writeStartElement("r");
             // Resetting the flag makes `c`, the next element, carry the declaration. That sets
             // the flag again, so `g` has none.
             w.setDefaultNamespaceDeclared(false);
             w.writeStartElement("c");
             w.writeStartElement("g");
             w.writeEndDocument();
         },
         "<r><c xmlns=\"urn:d\"><g></g></c></r>"},
        {"namespace forms of elements take the prefix, the default namespace none",
         [](XmlStreamWriter& w) {
             w.setDefaultNamespace("urn:d");
             w.setPrefix("p", "urn:x");
             // Setting the flag keeps `xmlns` out of the output, so the expected text shows
             // nothing but the prefixes found by lookup: `p` for urn:x and none for urn:d.
             w.setDefaultNamespaceDeclared(true);
             w.writeStartElement("urn:x", "r");
             w.writeStartElement("urn:d", "c");
             w.writeEmptyElement("urn:x", "e");
             w.writeEmptyElement("urn:d", "f");
             w.writeTextElement("urn:x", "t", "1");
             w.writeTextElement("urn:x", "u", "");
             w.writeTextElementIfNotEmpty("urn:d", "v", "2");
             w.writeEndDocument();
         },
         "<p:r><c><p:e/><f/><p:t>1</p:t><p:u/><v>2</v></c></p:r>"},
        {"prefix forms write the prefix as given",
         [](XmlStreamWriter& w) {
             // The argument order differs between the two forms: prefix, local name, URI for a
             // start element, but prefix, URI, local name for an empty one. All are strings, so
             // the compiler won't notice a mix-up. The URI appears nowhere in the output and is
             // not looked up.
             w.writeStartElement("q", "r", "urn:unused");
             w.writeEmptyElement("q", "urn:unused", "e");
             w.writeEmptyElement("", "urn:unused", "f");
             w.writeEndDocument();
         },
         "<q:r><q:e/><f/></q:r>"},
        {"attribute forms",
         [](XmlStreamWriter& w) {
             w.setDefaultNamespace("urn:d");
             w.setPrefix("p", "urn:x");
             w.setDefaultNamespaceDeclared(true);
             w.writeEmptyElement("e");
             w.writeAttribute("urn:x", "a", "1");
             // The default namespace has no prefix, so the attribute is written as plain `b`.
             w.writeAttribute("urn:d", "b", "2");
             w.writeAttribute("q", "urn:unused", "c", "3");
             // Writes the URI it is given, escaped like an attribute value, although `setPrefix`
             // has stored another one for `p`. The two are not checked against each other.
             w.writeNamespace("p", "urn:x&");
             w.writeDefaultNamespace("urn:y\"");
             w.writeEndDocument();
         },
         "<e p:a=\"1\" b=\"2\" q:c=\"3\" xmlns:p=\"urn:x&amp;\" xmlns=\"urn:y&quot;\"/>"},
        {"a later prefix replaces the earlier one of the same URI",
         [](XmlStreamWriter& w) {
             w.setPrefix("p", "urn:x");
             w.setPrefix("q", "urn:x");
             w.writeEmptyElement("urn:x", "e");
             w.writeEndDocument();
         },
         "<q:e/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(write(c.events), c.want);
    }

    std::string out;
    XmlStreamWriter writer(out, "ISO-8859-15", false);
    // The default namespace starts out empty, so the empty URI matches it and yields no prefix.
    EXPECT_EQ(writer.getPrefix(""), "");
    writer.setPrefix("p", "urn:d");
    EXPECT_EQ(writer.getPrefix("urn:d"), "p");
    // The default namespace takes precedence over a stored prefix: urn:d still has `p`, but the
    // answer is now empty.
    writer.setDefaultNamespace("urn:d");
    EXPECT_EQ(writer.getPrefix("urn:d"), "");
    // The empty URI no longer matches the default namespace, which is now urn:d, so it has become
    // unknown.
    expectWriterError([&] { writer.getPrefix(""); }, "Namensraum nicht gefunden");
    // Declaring a default namespace by hand changes neither the writer's default namespace
    // nor its automatic declaration.
    writer.writeStartElement("r");
    writer.writeStartElement("c");
    writer.writeDefaultNamespace("urn:y");
    EXPECT_EQ(writer.getPrefix("urn:d"), "");
    expectWriterError([&] { writer.getPrefix("urn:y"); }, "Namensraum nicht gefunden");
    EXPECT_EQ(out, "<r xmlns=\"urn:d\"><c xmlns=\"urn:y\"");
}

// The automatic declaration goes onto the first element tag, whichever form writes it, and
// onto no later one.
TEST(XmlStreamWriterTest, DeclaresTheDefaultNamespaceOnTheFirstElementOfEveryForm) {
    const struct {
        const char* name;
        Events first;
        const char* want;
    } cases[] = {
        {"start element", [](XmlStreamWriter& w) { w.writeStartElement("f"); },
         "<f xmlns=\"urn:d&amp;\"><g/></f>"},
        {"prefixed start element",
         [](XmlStreamWriter& w) { w.writeStartElement("p", "f", "urn:u"); },
         "<p:f xmlns=\"urn:d&amp;\"><g/></p:f>"},
        {"start element of the default namespace",
         [](XmlStreamWriter& w) { w.writeStartElement("urn:d&", "f"); },
         "<f xmlns=\"urn:d&amp;\"><g/></f>"},
        {"empty element", [](XmlStreamWriter& w) { w.writeEmptyElement("f"); },
         "<f xmlns=\"urn:d&amp;\"/><g/>"},
        {"prefixed empty element",
         [](XmlStreamWriter& w) { w.writeEmptyElement("p", "urn:u", "f"); },
         "<p:f xmlns=\"urn:d&amp;\"/><g/>"},
        {"text element", [](XmlStreamWriter& w) { w.writeTextElement("f", "t"); },
         "<f xmlns=\"urn:d&amp;\">t</f><g/>"},
        {"empty text element", [](XmlStreamWriter& w) { w.writeTextElement("f", ""); },
         "<f xmlns=\"urn:d&amp;\"/><g/>"},
        {"text element of a namespace",
         [](XmlStreamWriter& w) {
             w.setPrefix("p", "urn:x");
             w.writeTextElement("urn:x", "f", "t");
         },
         "<p:f xmlns=\"urn:d&amp;\">t</p:f><g/>"},
        {"text element if not empty",
         [](XmlStreamWriter& w) { w.writeTextElementIfNotEmpty("f", "t"); },
         "<f xmlns=\"urn:d&amp;\">t</f><g/>"},
        {"no element at all", [](XmlStreamWriter& w) { w.writeTextElementIfNotEmpty("f", ""); },
         "<g xmlns=\"urn:d&amp;\"/>"},
    };
    // The URI ends in `&`, so a form that wrote the declaration without escaping would be noticed.
    // Looking up urn:d& works with the raw URI, as one case shows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        XmlStreamWriter writer(out, "ISO-8859-15", false);
        writer.setDefaultNamespace("urn:d&");
        c.first(writer);
        // The second element proves that the declaration is not repeated. In the last case the
        // first call writes nothing, so `g` is the first element and has to carry it.
        writer.writeEmptyElement("g");
        writer.writeEndDocument();
        EXPECT_EQ(out, c.want);
    }
}

TEST(XmlStreamWriterTest, RefusesAnAttributeTheTagAlreadyHas) {
    const Events declaring = [](XmlStreamWriter& w) {
        // The automatic `xmlns` counts as an attribute of the tag. Writing it by hand is refused
        // even with the same URI, since a repeated attribute makes the document malformed whatever
        // its value.
        w.setDefaultNamespace("urn:d");
        w.writeStartElement("r");
    };
    const struct {
        const char* name;
        Events before;
        Events call;
    } cases[] = {
        // The writer declares the default namespace right after the element name.
        {"xmlns", declaring, [](XmlStreamWriter& w) { w.writeDefaultNamespace("urn:d"); }},
        {"xmlns", declaring, [](XmlStreamWriter& w) { w.writeAttribute("xmlns", "urn:y"); }},
        {"xmlns",
         [](XmlStreamWriter& w) {
             w.setDefaultNamespace("urn:d");
             w.writeEmptyElement("e");
         },
         [](XmlStreamWriter& w) { w.writeDefaultNamespace("urn:y"); }},
        {"xmlns",
         [](XmlStreamWriter& w) {
             w.writeStartElement("r");
             w.writeDefaultNamespace("urn:y");
         },
         [](XmlStreamWriter& w) { w.writeDefaultNamespace("urn:y"); }},
        {"k",
         [](XmlStreamWriter& w) {
             w.writeEmptyElement("e");
             w.writeAttribute("k", "1");
             // A second attribute comes between the two `k`, so comparing with just the latest
             // attribute would miss the repetition.
             w.writeAttribute("l", "2");
         },
         [](XmlStreamWriter& w) { w.writeAttribute("k", "3"); }},
        {"xmlns:p",
         [](XmlStreamWriter& w) {
             w.writeStartElement("r");
             w.writeNamespace("p", "urn:x");
         },
         [](XmlStreamWriter& w) { w.writeNamespace("p", "urn:y"); }},
        // The same name written in two forms.
        {"p:k",
         [](XmlStreamWriter& w) {
             // Names are compared as they stand in the output. urn:x with `k` becomes `p:k`, the
             // same as the name written directly.
             w.setPrefix("p", "urn:x");
             w.writeStartElement("r");
             w.writeAttribute("urn:x", "k", "1");
         },
         [](XmlStreamWriter& w) { w.writeAttribute("p:k", "2"); }},
        {"p:k",
         [](XmlStreamWriter& w) {
             w.writeStartElement("r");
             w.writeAttribute("p:k", "1");
         },
         [](XmlStreamWriter& w) { w.writeAttribute("p", "urn:unused", "k", "2"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(c.before, c.call,
                      "Das Attribut \"" + std::string(c.name) + "\" steht schon in diesem Element");
    }

    // Different names, and the same name on another tag, are no repetition.
    const auto out = write([](XmlStreamWriter& w) {
        w.setDefaultNamespace("urn:d");
        w.writeStartElement("r");
        w.writeAttribute("k", "1");
        w.writeAttribute("p", "urn:unused", "k", "2");
        w.writeNamespace("p", "urn:x");
        w.writeStartElement("c");
        // The automatic declaration went onto `r`, so `c` is free to declare another default
        // namespace by hand.
        w.writeDefaultNamespace("urn:y");
        w.writeAttribute("k", "3");
        w.writeEmptyElement("e");
        w.writeAttribute("k", "4");
        // The flag says that no automatic declaration is due, not that the tag has an `xmlns`. The
        // declaration by hand on `f` is therefore still accepted.
        w.setDefaultNamespaceDeclared(true);
        w.writeStartElement("f");
        w.writeDefaultNamespace("urn:z");
        w.writeEndDocument();
    });
    EXPECT_EQ(out,
              "<r xmlns=\"urn:d\" k=\"1\" p:k=\"2\" xmlns:p=\"urn:x\"><c xmlns=\"urn:y\" "
              "k=\"3\"><e k=\"4\"/><f xmlns=\"urn:z\"></f></c></r>");
}

// A tag's attribute names are compared whole: a name as long as another, or with another
// prefix, is none that the tag has.
TEST(XmlStreamWriterTest, TellsApartAttributeNamesOfTheSameLength) {
    const struct {
        const char* name;
        Events events;
        const char* want;
    } cases[] = {
        {"plain, then prefixed",
         [](XmlStreamWriter& w) {
             // `pxk` and `p:k` both have three bytes and differ in the middle one alone, so
             // comparing lengths, or the two parts without the separator, would not be enough. The
             // next case tries them in the opposite order.
             w.writeAttribute("pxk", "1");
             w.writeAttribute("p", "urn:u", "k", "2");
         },
         "<e xmlns=\"urn:d\" pxk=\"1\" p:k=\"2\"/>"},
        {"prefixed, then plain",
         [](XmlStreamWriter& w) {
             w.writeAttribute("p", "urn:u", "k", "1");
             w.writeAttribute("pxk", "2");
         },
         "<e xmlns=\"urn:d\" p:k=\"1\" pxk=\"2\"/>"},
        {"two prefixes",
         [](XmlStreamWriter& w) {
             w.writeAttribute("p", "urn:u", "k", "1");
             w.writeAttribute("q", "urn:u", "k", "2");
         },
         "<e xmlns=\"urn:d\" p:k=\"1\" q:k=\"2\"/>"},
        {"beside the automatic declaration",
         [](XmlStreamWriter& w) {
             // `xmlnz` is as long as the automatic `xmlns` and differs in its last byte. `xmlns:x`
             // on the next line starts with `xmlns` and must not be taken for it either.
             w.writeAttribute("xmlnz", "1");
             w.writeNamespace("x", "urn:x");
         },
         "<e xmlns=\"urn:d\" xmlnz=\"1\" xmlns:x=\"urn:x\"/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        XmlStreamWriter writer(out, "ISO-8859-15", false);
        writer.setDefaultNamespace("urn:d");
        // The tag already has the automatic `xmlns` when the case's attributes arrive, so they are
        // compared with that one too.
        writer.writeEmptyElement("e");
        c.events(writer);
        writer.writeEndDocument();
        EXPECT_EQ(out, c.want);
    }
}

TEST_F(XmlStreamWriterXercesTest, TextAndAttributesReadBackAsWritten) {
    // The samples hold the sequences that could end a context early, `]]>`, `-->` and `?>`, and a
    // literal `&amp;` that must come back as five characters and not as a single ampersand. Tabs
    // and line ends are left out, because a reader normalises them.
    const std::string samples[] = {
        "say \"hi\" & <go>", "it's ]]> &amp; \xFC\xE4", "a>b<c", "--> ?>", "plain",
    };
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample);
        std::string out;
        XmlStreamWriter writer(out, "ISO-8859-15", true);
        writer.writeStartDocument();
        writer.writeStartElement("r");
        writer.writeAttribute("a", sample);
        writer.writeTextElement("t", sample);
        writer.writeStartElement("c");
        writer.writeCData(sample);
        // Closes both `c` and `r`, so the text is a complete document before it is parsed.
        writer.writeEndDocument();

        const auto* root = parse(out);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(text(root->getAttribute(u"a")), widen(sample));
        // Indentation puts white space between the tags of `r`, so its first child is a text node.
        // The element accessors step over it. `t` and `c` contain no elements, so no white space
        // gets into their content.
        const auto* t = root->getFirstElementChild();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(text(t->getTextContent()), widen(sample));
        const auto* c = t->getNextElementSibling();
        ASSERT_NE(c, nullptr);
        // A sample with `]]>` is written as two CDATA sections. The text content joins them, so
        // the split can't be seen by a reader.
        EXPECT_EQ(text(c->getTextContent()), widen(sample));
    }
}

TEST_F(XmlStreamWriterXercesTest, NamespacesReadBackAsDeclared) {
    std::string out;
    XmlStreamWriter writer(out, "ISO-8859-15", true);
    writer.setDefaultNamespace("urn:d");
    writer.setPrefix("p", "urn:x");
    writer.writeStartDocument();
    writer.writeStartElement("r");
    // `setPrefix` just tells the writer which prefix to use and writes nothing. Without this
    // declaration `p` would be unbound in the document and Xerces would report an error.
    writer.writeNamespace("p", "urn:x");
    writer.writeStartElement("urn:x", "c");
    writer.writeAttribute("urn:x", "k", "v");
    // Written as plain `l`, because urn:d is the default namespace and has no prefix.
    writer.writeAttribute("urn:d", "l", "w");
    writer.writeTextElement("urn:d", "n", "t");
    writer.writeEmptyElement("urn:x", "e");
    writer.writeEndDocument();

    const auto* root = parse(out);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(text(root->getNamespaceURI()), u"urn:d");
    const auto* c = root->getFirstElementChild();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(text(c->getNamespaceURI()), u"urn:x");
    EXPECT_EQ(text(c->getLocalName()), u"c");
    EXPECT_EQ(text(c->getAttributeNS(u"urn:x", u"k")), u"v");
    // An unprefixed attribute is in no namespace, whatever the default namespace is.
    EXPECT_EQ(text(c->getAttributeNS(nullptr, u"l")), u"w");
    // `n` has no prefix and gets urn:d from the declaration on `r`, two levels up.
    const auto* n = c->getFirstElementChild();
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(text(n->getNamespaceURI()), u"urn:d");
    EXPECT_EQ(text(n->getTextContent()), u"t");
    const auto* e = n->getNextElementSibling();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(text(e->getNamespaceURI()), u"urn:x");
}

// Every byte in every context: the writer refuses exactly the bytes that Xerces refuses
// in a CDATA section made by hand, where no other byte means anything, and what it accepts
// Xerces reads back.
TEST_F(XmlStreamWriterXercesTest, RefusesExactlyTheBytesXercesRefuses) {
    using Write = void (*)(XmlStreamWriter&, const std::string&);
    const struct {
        const char* context;
        Write write;
    } contexts[] = {
        {"text", [](XmlStreamWriter& w, const std::string& t) { w.writeCharacters(t); }},
        {"attribute", [](XmlStreamWriter& w, const std::string& t) { w.writeAttribute("a", t); }},
        {"comment", [](XmlStreamWriter& w, const std::string& t) { w.writeComment(t); }},
        {"CDATA", [](XmlStreamWriter& w, const std::string& t) { w.writeCData(t); }},
        {"instruction",
         [](XmlStreamWriter& w, const std::string& t) { w.writeProcessingInstruction("p", t); }},
    };
    static constexpr char digits[] = "0123456789ABCDEF";
    // Counts bytes, not contexts. The final check on it keeps the comparison meaningful: if the
    // reference parser refused nothing, or everything, agreement with it would prove little.
    int refused = 0;
    for (int b = 0; b < 256; ++b) {
        // The letters on both sides keep the byte away from the edges, where a hyphen would spoil
        // a comment. Byte 0 is a normal part of the string, which has three bytes in every round.
        const std::string sample = std::string("a") + static_cast<char>(b) + "b";
        // A parser of its own, since the fixture's `parse` turns a parse error into a test
        // failure, while here an error is one of the two expected answers.
        xercesc::XercesDOMParser byHand;
        const std::string handMade = std::string(declaration) + "<r><![CDATA[" + sample + "]]></r>";
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(handMade.data()),
                                          handMade.size(), "by hand");
        byHand.parse(source);
        const bool forbidden = byHand.getErrorCount() != 0;
        if (forbidden) ++refused;
        // The two hexadecimal digits are the upper and the lower four bits: byte 31 gives
        // digits[1] and digits[15], so the message says 0x1F.
        const std::string message = std::string("Zeichen 0x") + digits[b >> 4] + digits[b & 15] +
                                    " ist in XML nicht erlaubt";
        for (const auto& c : contexts) {
            SCOPED_TRACE(std::string(c.context) + ", byte " + std::to_string(b));
            std::string out;
            XmlStreamWriter writer(out, "ISO-8859-15", false);
            writer.writeStartDocument();
            writer.writeStartElement("r");
            if (forbidden) {
                // The document is unfinished after a refusal, so the rest of the round, which
                // completes and parses it, is skipped.
                expectWriterError([&] { c.write(writer, sample); }, message);
                continue;
            }
            c.write(writer, sample);
            writer.writeEndDocument();
            const auto* root = parse(out);
            ASSERT_NE(root, nullptr);
            // Line ends and tabs are normalised in some contexts, and the bytes above 127
            // are ISO-8859-15's, not their own code points.
            if (b < 0x20 || b > 0x7F) continue;
            // Reached for the bytes 0x20 to 0x7F. The others have at least been parsed without an
            // error by then.
            const std::u16string want = widen(sample);
            if (std::string(c.context) == "attribute") {
                EXPECT_EQ(text(root->getAttribute(u"a")), want);
            } else {
                // The writer does not indent here, so the first child is the node under test
                // itself. Its value is the content alone, which for an instruction excludes the
                // target `p`.
                EXPECT_EQ(text(root->getFirstChild()->getNodeValue()), want);
            }
        }
    }
    // The C0 controls but tab, line feed and carriage return.
    EXPECT_EQ(refused, 29);
}

}  // namespace
}  // namespace qern::util::xml
