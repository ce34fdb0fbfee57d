// Stream-writer call sequences decoded from the bytes. A small model of the document
// follows every call: it says which calls must fail, and with which message, and that a
// refused call leaves the output as it was; for every sequence that makes a well-formed
// document it holds the tree that Xerces must read back from the output, with every name,
// attribute value, text, comment and instruction that was written.

#include "FuzzSupport.h"

#include "util/xml/XmlStreamWriter.h"
#include "util/xml/detail/ParserSecurity.h"
#include "util/xml/detail/Transcoding.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using qern::fuzz::FuzzInput;
using qern::util::xml::XmlStreamWriter;
using qern::util::xml::XmlStreamWriterException;

// Choice bytes below 128 (below 240 for the bytes of texts) pick what the writer must
// take; the others pick what it must refuse, or, for attribute names, "xmlns".
const char* const names[] = {"a", "b", "Ab", "x-y", "_z", "n.1", "\xE4\xF6", "p:q"};
// "xmlns" is well formed, so as an element name it goes through; as an attribute it collides with
// the default namespace when the tag already declares one. For the byte 0x80, pick gives "a b",
// since 128 % 9 is 2.
const char* const oddNames[] = {"", "1a", "a b", ":a", "a:", "a:b:c", "a\x01", "-x", "xmlns"};
const char* const prefixes[] = {"p", "q", "r"};
// setPrefix takes these without a refusal. They show up later, when a tag looks its namespace up:
// "" then counts as not found, "1p" and "p:q" as bad names.
const char* const oddPrefixes[] = {"", "1p", "p:q"};
const char* const uris[] = {"urn:a", "urn:b", "", "urn:c&\"<"};
// "t:p" would pass as a qualified name, but a target has to be a local name, so its colon is
// refused.
const char* const oddTargets[] = {"", "t:p", "1t"};
// Texts are drawn from the bytes that need escaping and some that don't.
const char alphabet[] = {'a', 'Z', '0',  ' ',  '&',  '<',    '>',    '"',    '\'', ']',
                         '-', '?', '\t', '\n', '\r', '\xE4', '\xA4', '\xFC', '=',  '/'};
const char controls[] = {'\0', '\x01', '\x0B', '\x1F'};

// The array lengths come from the arguments, so a table can grow without a change here; a changed
// length does map the same input byte to another entry.
template <std::size_t N, std::size_t M>
std::string pick(std::uint8_t b, const char* const (&usual)[N], const char* const (&odd)[M]) {
    return b < 0x80 ? usual[b % N] : odd[b % M];
}

// Gives 0 to 11 bytes. With `plain` the ordinary bytes come from "ab c", so the text holds no
// markup and can go out unescaped; control bytes from 0xF0 upwards turn up in both modes.
std::string textFrom(FuzzInput& input, bool plain = false) {
    std::string text;
    const std::size_t length = input.byte() % 12;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t b = input.byte();
        if (b >= 0xF0) {
            text += controls[b % sizeof controls];
        } else {
            // The alphabet has 20 entries, so the byte 25 picks entry 5, '<'. Sequences such as
            // "]]>", "--", "?>" and "\r\n" come about only when the right bytes follow each other.
            text += plain ? "ab c"[b % 4] : alphabet[b % sizeof alphabet];
        }
    }
    return text;
}

// The writer's refusals, as the model predicts them: the message, or nothing for a call
// that must go through.
using Refusal = std::string;

// The first forbidden byte decides the message: "a\x0B\x01" gives "Zeichen 0x0B ist in XML nicht
// erlaubt". The names are checked elsewhere; this covers texts, values, namespaces and the DOCTYPE
// text.
Refusal forbiddenIn(const std::string& text) {
    for (const char c : text) {
        // Without the cast a byte such as 0xE4 would be negative where char is signed, and would
        // count as a control character.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') {
            static const char digits[] = "0123456789ABCDEF";
            return std::string("Zeichen 0x") + digits[b >> 4] + digits[b & 15] +
                   " ist in XML nicht erlaubt";
        }
    }
    return {};
}

// A colon is neither letter nor other here, so a local name can't hold one. Every byte from 0x80
// upwards counts as a letter; digits, '-' and '.' are refused only in first place, so "n.1" passes
// and "-x" doesn't.
bool localNameOk(const std::string& name) {
    if (name.empty()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto b = static_cast<unsigned char>(name[i]);
        const bool letter = b >= 0x80 || b == '_' || std::isalpha(b) != 0;
        const bool other = b == '-' || b == '.' || std::isdigit(b) != 0;
        if (!letter && (i == 0 || !other)) return false;
    }
    return true;
}

bool qualifiedNameOk(const std::string& name) {
    const auto colon = name.find(':');
    if (colon == std::string::npos) return localNameOk(name);
    // Splitting at the first colon is enough: "a:b:c" becomes "a" and "b:c", and the second part
    // fails for its colon. ":a" and "a:" fail for their empty part.
    return localNameOk(name.substr(0, colon)) && localNameOk(name.substr(colon + 1));
}

Refusal badName(const std::string& written) {
    return "Ung\xFCltiger XML-Name: \"" + written + "\"";
}

// A name written alone, or with an empty `prefix` left out.
Refusal nameRefusal(const std::string& prefix, const std::string& name) {
    // With a prefix the name must itself be local: prefix "p" and name "p:q" are refused as
    // "p:p:q", while "p:q" without a prefix passes.
    if (prefix.empty()) return qualifiedNameOk(name) ? Refusal() : badName(name);
    return localNameOk(prefix) && localNameOk(name) ? Refusal() : badName(prefix + ":" + name);
}

// The forms that write the colon whatever the prefix is.
Refusal prefixedRefusal(const std::string& prefix, const std::string& name) {
    return localNameOk(prefix) && localNameOk(name) ? Refusal() : badName(prefix + ":" + name);
}

// Forbidden bytes are reported before the hyphens, so "--\x01" gives the message for 0x01. A
// single '-' at the end is refused because it would run into the closing "-->".
Refusal commentRefusal(const std::string& text) {
    if (Refusal bytes = forbiddenIn(text); !bytes.empty()) return bytes;
    if (text.find("--") != std::string::npos || (!text.empty() && text.back() == '-')) {
        return "Ein Kommentar darf weder \"--\" enthalten noch auf \"-\" enden";
    }
    return {};
}

// The caller's order is the order in which the writer has to check. The list is built in full
// before the first check is looked at, so each entry must be computable even when an earlier one
// refuses.
Refusal firstOf(std::initializer_list<Refusal> checks) {
    for (const Refusal& check : checks) {
        if (!check.empty()) return check;
    }
    return {};
}

// Line ends as a parser reports them.
std::string normalizeLineEnds(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            // "\r\n" is one line end and gives one '\n', while "\r\r\n" gives two.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string normalizeAttribute(const std::string& value) {
    // Line ends come first: "\r\n" then ends up as one blank, where replacing byte by byte would
    // give two.
    std::string out = normalizeLineEnds(value);
    for (char& c : out) {
        if (c == '\t' || c == '\n') c = ' ';
    }
    return out;
}

std::string withoutWhitespace(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') out += c;
    }
    return out;
}

enum class NodeKind { Element, Text, Comment, Instruction };

// Used for the model's tree and for the one read back. The document itself is a Node of the
// default kind with an empty name, on both sides, so canonical treats the two alike.
struct Node {
    NodeKind kind = NodeKind::Element;
    std::string name;  // element name, instruction target
    std::string content;
    std::map<std::string, std::string> attributes;
    std::vector<std::unique_ptr<Node>> children;

    // The returned pointer stays valid while `children` grows, since the vector moves the
    // unique_ptrs and not the nodes. Model's open_ and pending_ depend on that.
    Node* add(NodeKind k, const std::string& n, const std::string& c) {
        auto child = std::make_unique<Node>();
        child->kind = k;
        child->name = n;
        child->content = c;
        children.push_back(std::move(child));
        return children.back().get();
    }
};

// One canonical text per tree: attributes sorted, neighbouring texts merged, and, for an
// indented document, whitespace left out of texts, since the layout adds its own.
std::string canonical(const Node& node, bool indent) {
    // For a document with the root "a" holding the texts "x" and "y" the result is
    // "<><a>T(xy)</></>"; the outer pair is the nameless document node.
    std::string out;
    std::string run;
    const auto flushRun = [&] {
        // With indentation a text of blanks alone vanishes altogether, just as the layout's own
        // line breaks do in the tree read back. Comments and instructions keep their whitespace.
        const std::string text = indent ? withoutWhitespace(run) : run;
        if (!text.empty()) out += "T(" + text + ")";
        run.clear();
    };
    if (node.kind == NodeKind::Element) {
        out += "<" + node.name;
        for (const auto& [name, value] : node.attributes)
            out += " " + name + "=[" + value + "]";
        out += ">";
    }
    for (const auto& child : node.children) {
        if (child->kind == NodeKind::Text) {
            // Texts are collected until another kind of node comes. The parser may return one text
            // where the writer was called several times, so their borders must not count.
            run += child->content;
            continue;
        }
        flushRun();
        if (child->kind == NodeKind::Element) out += canonical(*child, indent);
        if (child->kind == NodeKind::Comment) out += "C(" + child->content + ")";
        if (child->kind == NodeKind::Instruction)
            out += "P(" + child->name + "|" + child->content + ")";
    }
    flushRun();
    if (node.kind == NodeKind::Element) out += "</>";
    return out;
}

// Follows the writer call by call. open_ holds the path from the document to the innermost open
// element; pending_ is the tag that still takes attributes. The queries are asked before the
// writer is called, the changes made only once it has accepted. valid_ can only go from true to
// false.
class Model {
public:
    // The document is the bottom entry, so open_.back() exists at depth 0 too. It is the address
    // of a member: a moved Model would still point into the old one.
    Model() { open_.push_back(&document_); }

    bool valid() const { return valid_ && rootSeen_; }
    const Node& document() const { return document_; }
    bool tagPending() const { return pending_ != nullptr; }
    std::size_t depth() const { return open_.size() - 1; }

    void invalidate() { valid_ = false; }
    void declaration() {
        // An XML declaration may stand only at the very start, so one after any output, a second
        // declaration included, spoils the document without being refused.
        if (hasOutput_) valid_ = false;
        hasOutput_ = true;
    }
    void dtd() {
        // The DOCTYPE has to come before the root and only once. Comments and instructions may
        // precede it, so hasOutput_ plays no part.
        if (rootSeen_ || dtdSeen_) valid_ = false;
        dtdSeen_ = true;
        close();
        hasOutput_ = true;
    }
    void startElement(const std::string& name, bool empty) {
        close();
        // Only elements directly below the document count as roots; a second one is written
        // without complaint but leaves the document not well formed.
        if (depth() == 0) {
            if (rootSeen_) valid_ = false;
            rootSeen_ = true;
        }
        Node* element = open_.back()->add(NodeKind::Element, name, "");
        // An empty element becomes pending but isn't pushed: attributes still go to it, while the
        // next end tag closes its parent.
        pending_ = element;
        if (!empty) open_.push_back(element);
        // The default namespace goes on the first tag after the flag was reset, and pending_ must
        // be set by then. The flag is set even when the namespace is empty: a namespace chosen
        // later isn't declared until the flag is reset again.
        if (!namespaceDeclared_) {
            if (!defaultNamespace_.empty()) attribute("xmlns", defaultNamespace_);
            namespaceDeclared_ = true;
        }
        hasOutput_ = true;
    }
    // Whether the writer must refuse it.
    bool endElementFails() {
        close();
        if (depth() == 0) return true;
        open_.pop_back();
        return false;
    }
    bool attributeFails() const { return pending_ == nullptr; }
    // For a tag that is open: what its name refuses, then its value, then a repetition.
    Refusal attributeRefusal(const Refusal& name, const std::string& written,
                             const std::string& value) const {
        // pending_ is dereferenced while the list is built, whatever the name check says, so this
        // may be called only while a tag is pending.
        return firstOf({name, forbiddenIn(value),
                        pending_->attributes.count(written) != 0
                            ? "Das Attribut \"" + written + "\" steht schon in diesem Element"
                            : Refusal()});
    }
    // What a new tag refuses once its name has passed: a default namespace that it would
    // declare and cannot.
    Refusal declarationRefusal() const {
        return namespaceDeclared_ ? Refusal() : forbiddenIn(defaultNamespace_);
    }
    void attribute(const std::string& name, const std::string& value) {
        // The writer refuses a repeated name, so none may arrive here.
        QERN_FUZZ_CHECK(pending_->attributes.emplace(name, normalizeAttribute(value)).second);
    }
    void characters(const std::string& text) {
        close();
        // An empty text still ends the pending tag, so no attribute can follow it, but it adds no
        // node and leaves hasOutput_ alone.
        if (text.empty()) return;
        // Holds for whitespace as well, which XML would allow around the root; such documents are
        // left out of the comparison.
        if (depth() == 0) valid_ = false;
        open_.back()->add(NodeKind::Text, "", normalizeLineEnds(text));
        hasOutput_ = true;
    }
    void comment(const std::string& text) {
        close();
        open_.back()->add(NodeKind::Comment, "", normalizeLineEnds(text));
        hasOutput_ = true;
    }
    void instruction(const std::string& target, const std::string& data) {
        close();
        std::string escaped;
        for (std::size_t i = 0; i < data.size(); ++i) {
            // "a?>b" becomes "a?&gt;b". A parser doesn't resolve references inside an instruction,
            // so the tree read back holds these characters literally. At the last byte, compare
            // looks at one character only and can't match.
            if (data.compare(i, 2, "?>") == 0) {
                escaped += "?&gt;";
                ++i;
            } else {
                escaped += data[i];
            }
        }
        std::string text = normalizeLineEnds(escaped);
        // Whitespace after the target is a separator and not part of the data, so the parser drops
        // all that leads. For data of blanks alone the search gives npos, and erase then empties
        // the text. '\r' needs no mention, since the line ends are already normalized.
        text.erase(0, text.find_first_not_of(" \t\n"));
        open_.back()->add(NodeKind::Instruction, target, text);
        hasOutput_ = true;
    }
    void setDefaultNamespace(const std::string& uri) { defaultNamespace_ = uri; }
    void setNamespaceDeclared(bool declared) { namespaceDeclared_ = declared; }
    const std::string& defaultNamespace() const { return defaultNamespace_; }
    void endDocument() {
        close();
        // Closes all open elements at once; the nodes stay, since their parents own them. The
        // document remains as the bottom entry, and calls may go on after this.
        open_.resize(1);
    }
    void close() { pending_ = nullptr; }

private:
    Node document_;
    std::vector<Node*> open_;
    // Null when no tag takes attributes. After an empty element it points to a node that isn't on
    // open_.
    Node* pending_ = nullptr;
    bool valid_ = true;
    bool rootSeen_ = false;
    bool dtdSeen_ = false;
    // Serves only to tell whether an XML declaration comes too late.
    bool hasOutput_ = false;
    bool namespaceDeclared_ = false;
    std::string defaultNamespace_;
};

// A handler that returned from error() would let Xerces carry on; by throwing, the first error
// ends the parse, and parse() gives false.
class ThrowingErrorHandler : public xercesc::ErrorHandler {
public:
    void warning(const xercesc::SAXParseException&) override {}
    void error(const xercesc::SAXParseException& e) override { throw e; }
    void fatalError(const xercesc::SAXParseException& e) override { throw e; }
    void resetErrors() override {}
};

std::string narrow(const XMLCh* text) {
    return qern::util::xml::toNarrowString(text, true);
}

// Appends the children of `from` to `into`, recursing for elements. The attributes land in a
// sorted map, so the parser's order for them has no influence.
void readBack(const xercesc::DOMNode& from, Node& into) {
    for (const xercesc::DOMNode* child = from.getFirstChild(); child != nullptr;
         child = child->getNextSibling()) {
        switch (child->getNodeType()) {
            case xercesc::DOMNode::ELEMENT_NODE: {
                Node* element = into.add(NodeKind::Element, narrow(child->getNodeName()), "");
                const xercesc::DOMNamedNodeMap* attributes = child->getAttributes();
                for (XMLSize_t i = 0; attributes != nullptr && i < attributes->getLength(); ++i) {
                    const xercesc::DOMNode* attribute = attributes->item(i);
                    element->attributes[narrow(attribute->getNodeName())] =
                        narrow(attribute->getNodeValue());
                }
                readBack(*child, *element);
                break;
            }
            case xercesc::DOMNode::TEXT_NODE:
            // Both become texts because the model records writeCData as plain characters too;
            // canonical then merges neighbouring ones.
            case xercesc::DOMNode::CDATA_SECTION_NODE:
                into.add(NodeKind::Text, "", narrow(child->getNodeValue()));
                break;
            case xercesc::DOMNode::COMMENT_NODE:
                into.add(NodeKind::Comment, "", narrow(child->getNodeValue()));
                break;
            case xercesc::DOMNode::PROCESSING_INSTRUCTION_NODE:
                into.add(NodeKind::Instruction, narrow(child->getNodeName()),
                         narrow(child->getNodeValue()));
                break;
            // The DOCTYPE node ends up here; the model keeps no node for it either, so the
            // comparison leaves it out.
            default:
                break;
        }
    }
}

// The output as Xerces reads it; false when it is not well formed.
bool parse(const std::string& output, Node& tree) {
    static ThrowingErrorHandler errors;
    // One parser is built on first use and kept for all later inputs, so whatever a run leaves in
    // it must be cleared before the next.
    static xercesc::XercesDOMParser* parser = [] {
        qern::util::xml::sharedTranscoder();
        auto* made = new xercesc::XercesDOMParser();
        made->setErrorHandler(&errors);
        // Names such as "p:q" are written without a declaration of their prefix; a parser that
        // looks at namespaces would reject them.
        made->setDoNamespaces(false);
        made->setLoadExternalDTD(false);
        made->setDisableDefaultEntityResolution(true);
        made->setSecurityManager(&qern::util::xml::parserSecurityManager());
        // readBack skips entity reference nodes together with the text below them, so none may be
        // made.
        made->setCreateEntityReferenceNodes(false);
        return made;
    }();
    // The last argument leaves the buffer with the caller: `output` has to stay unchanged until
    // the parse is over.
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(output.data()),
                                      output.size(), "written", false);
    const auto encoding = qern::util::xml::toWideString(std::string("ISO-8859-15"));
    // Takes the place of any encoding in the document. A sequence without writeStartDocument has
    // no declaration, and its byte 0xE4 would otherwise be read as UTF-8 and fail.
    source.setEncoding(encoding.data());
    try {
        parser->reset();
        parser->parse(source);
    } catch (const xercesc::SAXParseException&) {
        parser->resetDocumentPool();
        return false;
    }
    // The nodes belong to the parser's document pool, so they must be copied into the tree before
    // the pool is reset.
    readBack(*parser->getDocument(), tree);
    parser->resetDocumentPool();
    return true;
}

// Runs `call` and tells whether the writer refused it, which it must do exactly when
// `expected` names a refusal, with that message and with the output left as it was.
template <typename Call>
bool refused(Call call, const Refusal& expected, const std::string& output) {
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the call appends
    const std::string before = output;
    // `expected` was computed from the model before this call. An exception of another type isn't
    // caught here and ends the run.
    try {
        call();
    } catch (const XmlStreamWriterException& e) {
        QERN_FUZZ_CHECK(!expected.empty());
        QERN_FUZZ_CHECK(std::string(e.what()) == expected);
        // `output` refers to the string that the writer appends to, so this sees any part of a tag
        // or text that was written before the refusal.
        QERN_FUZZ_CHECK(output == before);
        return true;
    }
    QERN_FUZZ_CHECK(expected.empty());
    return false;
}

const Refusal noElement =
    "Kann Attribut nicht schreiben, weil kein aktuelles Element vorhanden ist";
const Refusal noOpenElement =
    "Fehler beim schreiben eines Elementendes: Es gibt kein offenes Element.";
const Refusal noNamespace = "Namensraum nicht gefunden";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    FuzzInput input(data, size);
    const bool indent = (input.byte() & 1) != 0;
    // Declared ahead of the writer, which appends to it, and so destroyed after it.
    std::string output;
    XmlStreamWriter writer(output, "ISO-8859-15", indent);
    Model model;
    std::map<std::string, std::string> prefixOf;  // uri -> prefix, as set on the writer

    const auto prefixFor = [&](const std::string& uri, std::string& prefix) {
        // The default namespace wins over a prefix set for the same uri. It starts out empty, so
        // "" is found without a prefix until another default is set.
        if (uri == model.defaultNamespace()) {
            prefix.clear();
            return true;
        }
        const auto it = prefixOf.find(uri);
        if (it == prefixOf.end() || it->second.empty()) return false;
        prefix = it->second;
        return true;
    };
    // A uri with a control byte isn't refused when it is set, but by the tag or attribute that
    // would write it.
    const auto uriFrom = [](std::uint8_t b) {
        return b < 0x80 ? std::string(uris[b % 4]) : std::string("urn:\x01");
    };
    const auto attributeRefusal = [&](const Refusal& name, const std::string& written,
                                      const std::string& value) {
        // Without a pending tag this is the refusal, however bad the name or value may be; it also
        // keeps the model from following a null pointer.
        return model.attributeFails() ? noElement : model.attributeRefusal(name, written, value);
    };
    // A text element: the empty-element form for an empty text, else checked whole first.
    const auto textElementRefusal = [&](const std::string& name, const std::string& text) {
        return firstOf({nameRefusal("", name), model.declarationRefusal(),
                        text.empty() ? Refusal() : forbiddenIn(text)});
    };

    while (!input.empty()) {
        const std::uint8_t op = input.byte();
        // Drawn for each operation, also for those that don't use it, so every operation starts
        // with the same two bytes. Cases that share a body come up twice as often.
        const std::string name = pick(input.byte(), names, oddNames);
        switch (op % 20) {
            case 0:
            case 1: {
                // The cases below keep this pattern: work out the refusal from the model as it
                // stands, make the call, and change the model only if the writer took it. The name
                // is refused before the namespace declaration.
                const Refusal why = firstOf({nameRefusal("", name), model.declarationRefusal()});
                if (!refused([&] { writer.writeStartElement(name); }, why, output)) {
                    model.startElement(name, false);
                }
                break;
            }
            case 2: {
                const std::string prefix = pick(input.byte(), prefixes, oddPrefixes);
                const Refusal why =
                    firstOf({prefixedRefusal(prefix, name), model.declarationRefusal()});
                // The uri must leave no trace in the output: the model adds no declaration for it.
                if (!refused([&] { writer.writeStartElement(prefix, name, "urn:unused"); }, why,
                             output)) {
                    model.startElement(prefix + ":" + name, false);
                }
                break;
            }
            case 3: {
                const Refusal why = firstOf({nameRefusal("", name), model.declarationRefusal()});
                if (!refused([&] { writer.writeEmptyElement(name); }, why, output)) {
                    model.startElement(name, true);
                }
                break;
            }
            case 4:
            case 5: {
                // A pending tag is closed before the refusal, so the output may grow.
                const bool fails = model.endElementFails();
                try {
                    writer.writeEndElement();
                    QERN_FUZZ_CHECK(!fails);
                } catch (const XmlStreamWriterException& e) {
                    QERN_FUZZ_CHECK(fails && e.what() == noOpenElement);
                }
                break;
            }
            case 6:
            case 7: {
                const std::string value = textFrom(input);
                if (!refused([&] { writer.writeAttribute(name, value); },
                             attributeRefusal(nameRefusal("", name), name, value), output)) {
                    model.attribute(name, value);
                }
                break;
            }
            case 8: {
                const std::string text = textFrom(input);
                if (!refused([&] { writer.writeCharacters(text); }, forbiddenIn(text), output)) {
                    model.characters(text);
                }
                break;
            }
            case 9: {
                const std::string text = textFrom(input);
                if (!refused([&] { writer.writeTextElement(name, text); },
                             textElementRefusal(name, text), output)) {
                    // With an empty text the element stays pending, so a following writeAttribute
                    // still reaches it; with a text it is closed again below.
                    model.startElement(name, text.empty());
                    if (!text.empty()) {
                        model.characters(text);
                        model.endElementFails();
                    }
                }
                break;
            }
            case 10: {
                const std::string text = textFrom(input);
                // For an empty text the writer must do nothing at all: a name like "1a" isn't
                // refused, and a tag pending from before goes on taking attributes.
                const Refusal why = text.empty() ? Refusal() : textElementRefusal(name, text);
                if (!refused([&] { writer.writeTextElementIfNotEmpty(name, text); }, why, output) &&
                    !text.empty()) {
                    model.startElement(name, false);
                    model.characters(text);
                    model.endElementFails();
                }
                break;
            }
            case 11: {
                const std::string text = textFrom(input);
                if (!refused([&] { writer.writeComment(text); }, commentRefusal(text), output)) {
                    model.comment(text);
                }
                break;
            }
            case 12: {
                // A text holding "]]>" can't stand in one section as it is; the model asks only
                // that the sections and texts read back together give the same characters.
                const std::string text = textFrom(input);
                if (!refused([&] { writer.writeCData(text); }, forbiddenIn(text), output)) {
                    // A CDATA section is written even for an empty text.
                    model.characters(text);
                    // characters() returns early for an empty text, before its own check of the
                    // depth, but an empty section outside the root is malformed all the same.
                    if (text.empty() && model.depth() == 0) model.invalidate();
                }
                break;
            }
            case 13: {
                const std::uint8_t b = input.byte();
                const std::string target =
                    b < 0x80 ? std::string("t") + prefixes[b % 3] : oddTargets[b % 3];
                const std::string text = textFrom(input);
                const Refusal why =
                    firstOf({localNameOk(target) ? Refusal() : badName(target), forbiddenIn(text)});
                if (!refused([&] { writer.writeProcessingInstruction(target, text); }, why,
                             output)) {
                    model.instruction(target, text);
                }
                break;
            }
            case 14:
                writer.writeStartDocument();
                // The declaration is never refused here, whatever came before; a late one only
                // makes the model give up the final comparison.
                model.close();
                model.declaration();
                break;
            case 15:
                writer.writeEndDocument();
                // The sequence may go on after this, and an element started then counts as a
                // second root.
                model.endDocument();
                break;
            case 16: {
                const std::string uri = uriFrom(input.byte());
                writer.setDefaultNamespace(uri);
                model.setDefaultNamespace(uri);
                // Without the reset, a new default namespace changes only which uri is found
                // without a prefix; with it, the next tag declares the new one, or is refused if
                // it has a forbidden byte.
                if ((input.byte() & 1) != 0) {
                    writer.setDefaultNamespaceDeclared(false);
                    model.setNamespaceDeclared(false);
                }
                break;
            }
            case 17: {
                const std::string uri = uriFrom(input.byte());
                const std::string prefix = pick(input.byte(), prefixes, oddPrefixes);
                const std::uint8_t form = input.byte();
                if ((form & 1) != 0) {
                    writer.setPrefix(prefix, uri);
                    // Only the prefix set last for a uri counts. It is stored unchecked, and an
                    // odd one is refused in case 18, where it would be written.
                    prefixOf[uri] = prefix;
                } else if ((form & 2) != 0) {
                    // The caller's own default-namespace declaration.
                    if (!refused([&] { writer.writeDefaultNamespace(uri); },
                                 attributeRefusal({}, "xmlns", uri), output)) {
                        model.attribute("xmlns", uri);
                    }
                } else {
                    // "xmlns" stands as the prefix and the declared prefix as the local name, so
                    // an empty one is refused as "xmlns:" and "p:q" as "xmlns:p:q".
                    const Refusal why =
                        attributeRefusal(prefixedRefusal("xmlns", prefix), "xmlns:" + prefix, uri);
                    if (!refused([&] { writer.writeNamespace(prefix, uri); }, why, output)) {
                        model.attribute("xmlns:" + prefix, uri);
                    }
                }
                break;
            }
            case 18: {
                const std::string uri = uriFrom(input.byte());
                std::string prefix;
                // An unknown namespace is refused before the name is looked at, so a bad name
                // makes no difference to the message then.
                const bool known = prefixFor(uri, prefix);
                const Refusal why =
                    known ? firstOf({nameRefusal(prefix, name), model.declarationRefusal()})
                          : noNamespace;
                // NOLINTNEXTLINE(readability-suspicious-call-argument): namespace, then name
                if (!refused([&] { writer.writeStartElement(uri, name); }, why, output)) {
                    model.startElement(prefix.empty() ? name : prefix + ":" + name, false);
                }
                break;
            }
            case 19: {
                // The plain form is needed because raw text goes out unescaped: a '<' or '&' would
                // no longer read back as the characters the model records.
                const std::string text = textFrom(input, true);
                if (!refused([&] { writer.writeRaw(text); }, forbiddenIn(text), output)) {
                    model.characters(text);
                }
                // The byte is drawn whether or not a DOCTYPE follows. A name like "a b" passes the
                // writer, since it has no forbidden byte, and makes the document invalid below.
                if (input.byte() % 4 == 0 &&
                    !refused([&] { writer.writeDtd(name); }, forbiddenIn(name), output)) {
                    model.dtd();
                    // The DOCTYPE text is the caller's: only its bytes are checked.
                    if (!qualifiedNameOk(name)) model.invalidate();
                }
                break;
            }
        }
    }
    // Closes whatever the sequence left open, so a missing end tag alone doesn't keep a document
    // from being compared.
    writer.writeEndDocument();
    model.endDocument();
    // Texts, names and tags as written, before any check of the document as a whole.
    if (!model.valid()) return 0;

    Node read;
    if (!parse(output, read))
        qern::fuzz::fail("a well-formed sequence gave an unreadable document");
    QERN_FUZZ_CHECK(canonical(read, indent) == canonical(model.document(), indent));
    return 0;
}
