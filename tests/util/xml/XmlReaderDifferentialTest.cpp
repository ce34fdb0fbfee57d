// Reads generated documents with generated query trees and compares every answer with an
// oracle: the generator knows where each element and attribute value lies in the text,
// Xerces' DOM of the same document gives each value, and the reader's rules (matching in
// event order, limits, one group per match of a query with children) are applied to the
// two. Values come by three roads, the bytes as they are where they stand for themselves,
// the bytes decoded directly where they hold only references and line ends besides, and a
// parse of the fragment everywhere else; every span is also resolved by the parse, in
// several pairs of encodings, to show that the roads agree wherever the first two are
// taken. Every case is reproducible from its seed.

#include "util/xml/XPath.h"
#include "util/xml/XmlReadResult.h"
#include "util/xml/XmlReader.h"
#include "util/xml/detail/DirectValue.h"
#include "util/xml/detail/FragmentResolution.h"
#include "util/xml/detail/Transcoding.h"
#include "util/xml/detail/XmlValueTranscoder.h"

#include <gtest/gtest.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/XMLString.hpp>

#include <cstdint>
#include <exception>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace qern::util::xml {
namespace {

struct Span {
    std::uint32_t start = 0;
    std::uint32_t length = 0;
};

struct Attribute {
    std::string qName;
    std::string localName;
    Span value;
};

struct Element {
    std::string qName;
    std::string localName;
    std::int32_t position = 0;
    std::vector<Attribute> attributes;
    std::vector<std::unique_ptr<Element>> children;
    Span content;
};

// One place the reader records: an attribute at its element's start, an element at its end.
struct Event {
    XPath place;
    Span span;
    std::string value;
    std::size_t subtreeEnd = 0;  // for an element: index of its own event; attributes: same
    std::size_t subtreeBegin = 0;
};

class Generator {
public:
    explicit Generator(std::uint32_t seed) : random_(seed) {}

    std::string document(Element& root) {
        text_.clear();
        if (chance(2)) text_ += "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\n";
        if (chance(3)) text_ += "<!-- vorab -->";
        if (chance(3)) text_ += "<?vorab daten?>\n";
        root.qName = root.localName = "R";
        root.position = 1;
        element(root, 0, true);
        if (chance(3)) text_ += "\n<!-- danach -->\n";
        return text_;
    }

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool chance(int oneIn) { return below(oneIn) == 0; }
    template <typename T, std::size_t N>
    const T& pick(const T (&options)[N]) {
        return options[below(static_cast<int>(N))];
    }

private:
    std::uint32_t offset() const { return static_cast<std::uint32_t>(text_.size()); }

    void space() {
        static const char* const kSpaces[] = {" ", " ", "\t", "\n", "\r\n", "  "};
        text_ += pick(kSpaces);
    }

    void optionalSpace() {
        static const char* const kSpaces[] = {"", "", "", " ", "\t", "\n "};
        text_ += pick(kSpaces);
    }

    void attributes(Element& element, bool root) {
        static const char* const kNames[] = {"id", "k", "v", "p:id", "p:k"};
        static const char* const kPieces[] = {"x",     "1",      ">",    "&amp;", "&lt;",
                                              "&#65;", "&#x42;", " ",    "\xFC",  "Q",
                                              "&gt;",  "]]>",    "\xA4", "]",     "\xBD"};
        std::vector<std::string> used;
        const int count = below(4);
        if (root) {
            space();
            text_ += "xmlns:p=\"urn:p\"";
        }
        for (int i = 0; i < count + 2; ++i) {
            if (i >= count || chance(5)) {
                const bool byDefault = chance(2);
                const std::string declared = byDefault ? "xmlns" : "xmlns:q";
                bool taken = chance(2);
                for (const std::string& u : used)
                    taken = taken || u == declared;
                if (taken) continue;
                used.push_back(declared);
                space();
                text_ += byDefault ? "xmlns=\"urn:d\"" : "xmlns:q='urn:q'";
                continue;
            }
            const std::string qName = pick(kNames);
            const std::string local = qName.substr(qName.find(':') + 1);
            bool taken = false;
            for (const std::string& u : used)
                taken = taken || u == local;
            if (taken) continue;
            used.push_back(local);
            space();
            text_ += qName;
            optionalSpace();
            text_ += "=";
            optionalSpace();
            const char quote = chance(2) ? '"' : '\'';
            text_ += quote;
            Attribute attribute{qName, local, {offset(), 0}};
            for (int p = below(5); p > 0; --p) {
                text_ += pick(kPieces);
                // Parsed as content, a value holding "]]>" is refused, not resolved.
                const std::size_t close = text_.find("]]>", attribute.value.start);
                if (close != std::string::npos) text_.resize(close);
            }
            if (chance(3)) text_ += quote == '"' ? '\'' : '"';
            attribute.value.length = offset() - attribute.value.start;
            text_ += quote;
            element.attributes.push_back(attribute);
        }
    }

    void content(Element& element, int depth) {
        static const char* const kNames[] = {"A", "B", "C", "A", "B", "p:C"};
        static const char* const kTexts[] = {"t",    "Text 1", "&amp;",    "&#252;", "&gt;",
                                             "\n  ", "x y",    "&#x20AC;", "\xE4",   "\r\n",
                                             "\t]>", "\xA4",   "\x85",     "\xBC"};
        static const char* const kOther[] = {"<![CDATA[a<b&c]]>", "<!--kommentar-->",
                                             "<?pi inhalt?>"};
        const int items = depth >= 4 ? below(3) : below(6);
        for (int i = 0; i < items; ++i) {
            const int kind = below(6);
            if (kind <= 1) {
                text_ += pick(kTexts);
            } else if (kind == 2) {
                text_ += pick(kOther);
            } else if (depth < 4) {
                auto child = std::make_unique<Element>();
                child->qName = pick(kNames);
                child->localName = child->qName.substr(child->qName.find(':') + 1);
                child->position = 1;
                for (const auto& sibling : element.children) {
                    if (sibling->localName == child->localName) ++child->position;
                }
                Element& added = *child;
                element.children.push_back(std::move(child));
                this->element(added, depth + 1, false);
            }
        }
    }

    void element(Element& element, int depth, bool root) {
        text_ += "<" + element.qName;
        attributes(element, root);
        if (!root && chance(4)) {
            optionalSpace();
            text_ += "/>";
            element.content = {offset(), 0};
            return;
        }
        optionalSpace();
        text_ += ">";
        element.content.start = offset();
        content(element, depth);
        element.content.length = offset() - element.content.start;
        text_ += "</" + element.qName;
        optionalSpace();
        text_ += ">";
    }

    std::mt19937 random_;
    std::string text_;
};

std::string narrow(const XMLCh* text) {
    return toNarrowString(text, true);
}

// The value the reader's rules give an element: its text and CDATA sections up to its first
// child element, comments and processing instructions passed over.
std::string elementValue(const xercesc::DOMElement& element) {
    std::basic_string<XMLCh> value;
    for (const xercesc::DOMNode* node = element.getFirstChild(); node != nullptr;
         node = node->getNextSibling()) {
        const auto type = node->getNodeType();
        if (type == xercesc::DOMNode::ELEMENT_NODE) break;
        if (type == xercesc::DOMNode::TEXT_NODE || type == xercesc::DOMNode::CDATA_SECTION_NODE) {
            value.append(node->getNodeValue());
        }
    }
    return narrow(value.c_str());
}

void collect(const Element& element, const xercesc::DOMElement& node, XPath& place,
             std::vector<Event>& events) {
    place.push(element.localName, element.position, XPathStep::kElement);
    const std::size_t begin = events.size();
    for (const Attribute& attribute : element.attributes) {
        const WideString name = toWideString(attribute.qName);
        Event event{place, attribute.value, narrow(node.getAttribute(name.data())), 0, 0};
        event.place.push(attribute.localName, XPathStep::kAnyPosition, XPathStep::kAttribute);
        event.subtreeBegin = event.subtreeEnd = events.size();
        events.push_back(event);
    }
    const xercesc::DOMElement* childNode = node.getFirstElementChild();
    for (const auto& child : element.children) {
        ASSERT_NE(childNode, nullptr);
        collect(*child, *childNode, place, events);
        childNode = childNode->getNextElementSibling();
    }
    events.push_back({place, element.content, elementValue(node), events.size(), begin});
    place.pop();
}

struct Query {
    std::string path;
    std::int32_t maxCount;
    std::vector<Query> children;
};

// Paths that hit: taken from places of the document, then loosened or broken.
std::string pathFor(Generator& g, const std::vector<Event>& events, bool elementsOnly,
                    bool allowGaps) {
    const Event* event =
        &events[static_cast<std::size_t>(g.below(static_cast<int>(events.size())))];
    for (int tries = 0; elementsOnly && tries < 20; ++tries) {
        if (event->place[event->place.size() - 1].kind == XPathStep::kElement) break;
        event = &events[static_cast<std::size_t>(g.below(static_cast<int>(events.size())))];
    }
    const XPath& place = event->place;
    std::string path;
    const std::size_t gapAt =
        allowGaps && g.chance(3) ? static_cast<std::size_t>(g.below(static_cast<int>(place.size())))
                                 : place.size();
    for (std::size_t i = 0; i < place.size(); ++i) {
        const XPathStep& step = place[i];
        if (i == gapAt) {
            path += "/";  // with the next "/" a gap that stands for the steps before
            if (i == 0) path += "/";
            continue;
        }
        if (i < gapAt && gapAt < place.size() && i > 0) continue;
        path += "/";
        if (step.kind == XPathStep::kAttribute) {
            if (elementsOnly) break;
            path += "@" + step.name;
            continue;
        }
        path += step.name;
        const int form = g.below(4);
        if (form == 0) path += "[" + std::to_string(step.position) + "]";
        if (form == 1 && g.chance(3)) path += "[" + std::to_string(step.position + 1) + "]";
    }
    if (allowGaps && g.chance(8)) path += "//";
    return path;
}

std::vector<Query> queriesFor(Generator& g, const std::vector<Event>& events) {
    std::vector<Query> queries;
    const int count = 1 + g.below(4);
    for (int i = 0; i < count; ++i) {
        Query query{pathFor(g, events, false, true), g.chance(2) ? 1 : -1, {}};
        if (g.chance(3)) {
            // A parent without gaps or attributes, so that its matches never nest.
            query.path = pathFor(g, events, true, false);
            static const char* const kChildren[] = {"A",    "/B",   "@id",   "//C",
                                                    "A/@k", "C[1]", "@p:id", "//"};
            for (int c = 1 + g.below(3); c > 0; --c) {
                query.children.push_back({g.pick(kChildren), g.chance(2) ? 1 : -1, {}});
            }
        }
        queries.push_back(query);
    }
    return queries;
}

struct Expected {
    std::vector<const Event*> matches;
    std::vector<std::vector<Expected>> groups;
};

std::vector<const Event*> matching(const XPath& pattern, std::int32_t maxCount,
                                   const std::vector<Event>& events, std::size_t begin,
                                   std::size_t end) {
    std::vector<const Event*> found;
    for (std::size_t i = begin; i < end; ++i) {
        if (maxCount != -1 && found.size() >= static_cast<std::size_t>(maxCount)) break;
        if (pattern.match(events[i].place) == MatchResult::Full) found.push_back(&events[i]);
    }
    return found;
}

Expected expect(const Query& query, const std::vector<Event>& events) {
    const XPath pattern(query.path);
    Expected expected{matching(pattern, query.maxCount, events, 0, events.size()), {}};
    if (query.children.empty()) return expected;
    for (const Event* match : expected.matches) {
        std::vector<Expected> group;
        for (const Query& child : query.children) {
            group.push_back({matching(pattern.concat(XPath(child.path)), child.maxCount, events,
                                      match->subtreeBegin, match->subtreeEnd),
                             {}});
        }
        expected.groups.push_back(group);
    }
    return expected;
}

// How much the comparisons covered, so that the test can't pass by matching nothing.
struct Coverage {
    std::size_t matches = 0;
    std::size_t attributeMatches = 0;
    std::size_t groups = 0;
    std::size_t plainValues = 0;   // read values that took the bytes as they are
    std::size_t parsedValues = 0;  // read values that needed the parse
    std::size_t plainSpans = 0;    // spans taken as they are in another pair of encodings
    std::size_t directValues = 0;  // read values decoded directly, not taken as they are
    std::size_t directSpans = 0;   // spans decoded directly in another pair of encodings
};
Coverage coverage;

std::shared_ptr<const XmlValueTranscoder> transcoder(const char* source, const char* output) {
    std::string failed;
    auto made = XmlValueTranscoder::make(source, output, failed);
    EXPECT_TRUE(made) << failed;
    return made;
}

// The pair every read here resolves its values with, and pairs in which the bytes stand
// for themselves in other ways: only below 0x80, or where ISO-8859-1 and ISO-8859-15 agree.
const XmlValueTranscoder& readTranscoder() {
    static const auto made = transcoder("ISO-8859-15", "ISO-8859-15");
    return *made;
}

const std::vector<std::shared_ptr<const XmlValueTranscoder>>& otherTranscoders() {
    static const std::vector<std::shared_ptr<const XmlValueTranscoder>> made = {
        transcoder("ISO-8859-1", "ISO-8859-15"),
        transcoder("ISO-8859-15", "ISO-8859-1"),
        transcoder("UTF-8", "ISO-8859-15"),
        transcoder("US-ASCII", "ISO-8859-15"),
        transcoder("UTF-8", "UTF-8"),
        transcoder("ISO-8859-1", "ISO-8859-1"),
    };
    return made;
}

// Where the direct road answers, the parse gives the same bytes and no error; returns
// whether it answered.
bool expectDirectAgrees(const std::string& path, const char* start, std::uint32_t length,
                        const XmlValueTranscoder& transcoder) {
    std::string direct;
    if (!detail::resolveDirectly(start, length, transcoder, nullptr, direct)) return false;
    try {
        EXPECT_EQ(parseXmlFragment(path, start, length, transcoder), direct);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "decoded directly, but the parse refuses it: " << e.what();
    }
    return true;
}

// A value read by any road is what the parse of its span gives; wherever the bytes of a
// span are taken as they are or decoded directly, in any pair of encodings, the parse
// gives them too.
void expectTheRoadsAgree(const std::string& path, const XmlFragment& span,
                         const std::string& value) {
    const bool plain = readTranscoder().standsForItself(span.start, span.length);
    ++(plain ? coverage.plainValues : coverage.parsedValues);
    if (!plain && expectDirectAgrees(path, span.start, span.length, readTranscoder())) {
        ++coverage.directValues;
    }
    EXPECT_EQ(value, parseXmlFragment(path, span.start, span.length, readTranscoder()));
    const std::string bytes(span.start, span.length);
    for (const auto& other : otherTranscoders()) {
        SCOPED_TRACE(other->sourceEncoding() + " to " + other->outputEncoding());
        if (expectDirectAgrees(path, span.start, span.length, *other)) ++coverage.directSpans;
        if (!other->standsForItself(span.start, span.length)) continue;
        ++coverage.plainSpans;
        try {
            EXPECT_EQ(parseXmlFragment(path, span.start, span.length, *other), bytes);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "taken as it is, but the parse refuses it: " << e.what();
        }
    }
}

void compare(const XmlReadResult& result, std::int32_t handle, const Expected& expected,
             const std::string& text) {
    coverage.matches += expected.matches.size();
    coverage.groups += expected.groups.size();
    for (const Event* match : expected.matches) {
        const XPathStep& last = match->place[match->place.size() - 1];
        if (last.kind == XPathStep::kAttribute) ++coverage.attributeMatches;
    }
    ASSERT_EQ(result.count(handle), expected.matches.size());
    EXPECT_EQ(result.found(handle), !expected.matches.empty());
    const std::vector<XmlFragment> fragments = result.fragments(handle);
    const std::vector<std::string> values = result.values(handle);
    for (std::size_t i = 0; i < expected.matches.size(); ++i) {
        SCOPED_TRACE("match " + std::to_string(i));
        EXPECT_EQ(fragments[i].start - text.data(), expected.matches[i]->span.start);
        EXPECT_EQ(fragments[i].length, expected.matches[i]->span.length);
        EXPECT_EQ(values[i], expected.matches[i]->value);
        expectTheRoadsAgree("/P", fragments[i], values[i]);
    }
    if (!expected.matches.empty()) {
        EXPECT_EQ(result.value(handle), expected.matches[0]->value);
        const char* start = nullptr;
        std::uint32_t length = 0;
        ASSERT_TRUE(result.fragment(handle, start, length));
        EXPECT_EQ(start, fragments[0].start);
    }
    const std::vector<XmlReadResult> groups = result.subResults(handle);
    ASSERT_EQ(groups.size(), expected.groups.size());
    ASSERT_EQ(result.groupCount(handle), expected.groups.size());
    std::string groupValue = "left from before";
    for (std::size_t k = 0; k < groups.size(); ++k) {
        SCOPED_TRACE("group " + std::to_string(k));
        for (std::size_t c = 0; c < expected.groups[k].size(); ++c) {
            SCOPED_TRACE("child " + std::to_string(c));
            const auto child = static_cast<std::int32_t>(c);
            compare(groups[k], child, expected.groups[k][c], text);
            // One string for all values, as a reader of many records keeps it.
            result.group(handle, k).value(child, groupValue);
            EXPECT_EQ(groupValue, groups[k].value(child));
        }
    }
}

std::string describe(const std::vector<Query>& queries) {
    std::string text;
    for (const Query& q : queries) {
        text += q.path + " [" + std::to_string(q.maxCount) + "]";
        for (const Query& c : q.children) {
            text += " {" + c.path + " [" + std::to_string(c.maxCount) + "]}";
        }
        text += "; ";
    }
    return text;
}

TEST(XmlReaderDifferentialTest, AgreesWithTheDomOnGeneratedDocumentsAndQueries) {
    sharedTranscoder();
    xercesc::XercesDOMParser dom;
    dom.setDoNamespaces(true);
    dom.setDisableDefaultEntityResolution(true);
    dom.setLoadExternalDTD(false);
    for (std::uint32_t seed = 1; seed <= 400; ++seed) {
        Generator generator(seed);
        Element model;
        const std::string text = generator.document(model);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + text);

        dom.reset();
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()),
                                          text.size(), "oracle", false);
        const WideString encoding = toWideString("ISO-8859-15");
        source.setEncoding(encoding.data());
        dom.parse(source);
        ASSERT_EQ(dom.getErrorCount(), 0u);
        std::vector<Event> events;
        XPath place;
        collect(model, *dom.getDocument()->getDocumentElement(), place, events);

        // Without an expected encoding the declaration decides; without one that is UTF-8.
        const bool declared = text.rfind("<?xml", 0) == 0;
        for (int round = 0; round < 3; ++round) {
            const std::vector<Query> queries = queriesFor(generator, events);
            SCOPED_TRACE(describe(queries));
            XmlQuery root;
            for (const Query& q : queries) {
                XmlQuery query(q.path, q.maxCount);
                for (const Query& c : q.children)
                    query.add(XmlQuery(c.path, c.maxCount));
                root.add(query);
            }
            const XmlReadResult result =
                readXml(text, root, "", nullptr, round == 2 && declared ? "" : "ISO-8859-15");
            ASSERT_FALSE(result.hasError()) << result.errorText();
            for (std::size_t h = 0; h < queries.size(); ++h) {
                SCOPED_TRACE("query " + std::to_string(h));
                compare(result, static_cast<std::int32_t>(h), expect(queries[h], events), text);
            }
        }
    }
    EXPECT_GT(coverage.matches, 2000u);
    EXPECT_GT(coverage.attributeMatches, 500u);
    EXPECT_GT(coverage.groups, 200u);
    EXPECT_GT(coverage.plainValues, 1000u);
    EXPECT_GT(coverage.parsedValues, 1000u);
    EXPECT_GT(coverage.plainSpans, 3000u);
    EXPECT_GT(coverage.directValues, 300u);
    EXPECT_GT(coverage.directSpans, 3000u);
    std::cout << "compared " << coverage.matches << " matches, " << coverage.attributeMatches
              << " of attributes, in " << coverage.groups << " groups; values "
              << coverage.plainValues << " as they are, " << coverage.parsedValues
              << " not, of which " << coverage.directValues
              << " decoded directly; spans as they are in other encodings " << coverage.plainSpans
              << ", decoded directly " << coverage.directSpans << "\n";
}

// Pieces where a direct decoding is easy to get wrong, each alone and in seeded
// concatenations, in every pair of the encodings that the direct road decodes: wherever it
// answers, the parse gives the same bytes and no error.
TEST(XmlReaderDifferentialTest, DirectAndParsedValuesAgreeOnTrickyPieces) {
    static const std::string kPieces[] = {
        // Every reference kind, well and badly formed.
        "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&AMP;", "&amp", "&nbsp;", "& lt;", "&&amp;",
        "&#65;", "&#x41;", "&#x4a;", "&#x4A;", "&#X41;", "&#0000065;", "&#x00000041;",
        "&#000000065;", "&#4294967361;", "&#x100000041;", "&#x;", "&#;", "&#65", "&#-1;",
        "&#x10FFFF;", "&#1114111;", "&#x110000;", "&#60;", "&#38;", "&#62;",
        // Surrogates, non-characters and controls, referred to and written.
        "&#xD800;", "&#xDFFF;", "&#55296;", "&#xFFFE;", "&#xFFFF;", "&#xFFFD;", "&#xFDD0;",
        "&#x1FFFE;", "&#0;", "&#1;", "&#x1F;", "&#x7F;", "&#x85;", "&#x9F;", "\x01", "\x1F", "\x7F",
        "\xED\xA0\x80", "\xED\xBF\xBF", "\xEF\xBF\xBE", "\xEF\xBF\xBF", "\xEF\xB7\x90",
        "\xF4\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xF0\x80\x80\xAF",
        "\xC3", "\x80", "\xBF", "\xFE", "\xFF", "\xC2\x85", "\xE2\x80\xA8", "\xF0\x9F\x98\x80",
        "&#x1F600;",
        // Line ends, written and referred to.
        "&#13;", "&#13;&#10;", "\r\n", "\r", "\n", "\r\r", "&#xD;", "\t", "&#9;",
        // Multibyte UTF-8 beside references.
        "\xC3\xBC&amp;\xE2\x82\xAC", "&#252;\xC3\xBC", "\xE2\x82\xAC&#x20AC;", "\xEF\xBB\xBF",
        "&#xFEFF;", "&#x200B;", "&#xFE0F;",
        // The eight characters in which ISO-8859-1 and ISO-8859-15 differ, both ways.
        "\xA4", "\xA6", "\xA8", "\xB4", "\xB8", "\xBC", "\xBD", "\xBE", "&#xA4;", "&#xA6;",
        "&#xA8;", "&#xB4;", "&#xB8;", "&#xBC;", "&#xBD;", "&#xBE;", "&#x20AC;", "&#x160;",
        "&#x161;", "&#x17D;", "&#x17E;", "&#x152;", "&#x153;", "&#x178;", "\xFC", "\xE4", "&#xFC;",
        "\xC2\xA4", "\xC5\xA0", "\xC5\x92",
        // Code points that some outputs can't hold.
        "&#x2013;", "&#x141;", "&#x100;", "\xE2\x80\x93", "\xC5\x81",
        // What only the parse may decide, and what only looks like it.
        "]]>", "]]", "]", ">", "]&#93;>", "]]&gt;", "]]&#62;", "<b/>", "<![CDATA[x]]>", "<!--c-->",
        "<?pi x?>", "x", " ", "Stra\337e"};
    static const char* const kEncodings[] = {"US-ASCII", "ISO-8859-1", "ISO-8859-15", "UTF-8",
                                             "iso-8859-15"};
    std::vector<std::shared_ptr<const XmlValueTranscoder>> pairs;
    for (const char* source : kEncodings) {
        for (const char* output : kEncodings)
            pairs.push_back(transcoder(source, output));
    }
    std::vector<std::string> fragments(std::begin(kPieces), std::end(kPieces));
    std::mt19937 random(16);
    std::uniform_int_distribution<std::size_t> piece(0, fragments.size() - 1);
    for (int i = 0; i < 3000; ++i) {
        std::string fragment;
        for (int count = 2 + i % 4; count > 0; --count)
            fragment += kPieces[piece(random)];
        fragments.push_back(fragment);
    }
    std::size_t answered = 0;
    std::size_t declined = 0;
    for (const std::string& fragment : fragments) {
        SCOPED_TRACE(fragment);
        for (const auto& pair : pairs) {
            SCOPED_TRACE(pair->sourceEncoding() + " to " + pair->outputEncoding());
            const bool direct = expectDirectAgrees(
                "/P", fragment.data(), static_cast<std::uint32_t>(fragment.size()), *pair);
            ++(direct ? answered : declined);
        }
    }
    EXPECT_GT(answered, 10000u);
    EXPECT_GT(declined, 10000u);
    std::cout << "compared " << fragments.size() << " fragments in " << pairs.size()
              << " pairs of encodings: " << answered << " decoded directly, " << declined
              << " left to the parse\n";
}

}  // namespace
}  // namespace qern::util::xml
