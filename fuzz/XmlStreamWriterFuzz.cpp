// Stream-writer call sequences decoded from the bytes. A small model of the document
// follows every call: it says which calls must fail, and for every sequence that makes
// a well-formed document it holds the tree that Xerces must read back from the output,
// with every name, attribute value, text, comment and instruction that was written.

#include "FuzzSupport.h"

#include "util/xml/ParserSecurity.h"
#include "util/xml/Transcoding.h"
#include "util/xml/XmlStreamWriter.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using qern::fuzz::FuzzInput;
using qern::util::xml::XmlStreamWriter;
using qern::util::xml::XmlStreamWriterException;

const char* const names[] = {"a", "b", "Ab", "x-y", "_z", "n.1", "\xE4\xF6", "p:q"};
const char* const prefixes[] = {"p", "q", "r"};
const char* const uris[] = {"urn:a", "urn:b", "", "urn:c&\"<"};
// Texts are drawn from the bytes that need escaping and some that don't.
const char alphabet[] = {'a', 'Z', '0',  ' ',  '&',  '<',    '>',    '"',    '\'', ']',
                         '-', '?', '\t', '\n', '\r', '\xE4', '\xA4', '\xFC', '=',  '/'};

std::string textFrom(FuzzInput& input, bool plain = false) {
    std::string text;
    const std::size_t length = input.byte() % 12;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t b = input.byte();
        text += plain ? "ab c"[b % 4] : alphabet[b % sizeof alphabet];
    }
    return text;
}

// Line ends as a parser reports them.
std::string normalizeLineEnds(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string normalizeAttribute(const std::string& value) {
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

struct Node {
    enum Kind { Element, Text, Comment, Instruction } kind = Element;
    std::string name;  // element name, instruction target
    std::string content;
    std::map<std::string, std::string> attributes;
    std::vector<std::unique_ptr<Node>> children;

    Node* add(Kind k, const std::string& n, const std::string& c) {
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
    std::string out;
    std::string run;
    const auto flushRun = [&] {
        const std::string text = indent ? withoutWhitespace(run) : run;
        if (!text.empty()) out += "T(" + text + ")";
        run.clear();
    };
    if (node.kind == Node::Element) {
        out += "<" + node.name;
        for (const auto& [name, value] : node.attributes)
            out += " " + name + "=[" + value + "]";
        out += ">";
    }
    for (const auto& child : node.children) {
        if (child->kind == Node::Text) {
            run += child->content;
            continue;
        }
        flushRun();
        if (child->kind == Node::Element) out += canonical(*child, indent);
        if (child->kind == Node::Comment) out += "C(" + child->content + ")";
        if (child->kind == Node::Instruction)
            out += "P(" + child->name + "|" + child->content + ")";
    }
    flushRun();
    if (node.kind == Node::Element) out += "</>";
    return out;
}

class Model {
public:
    Model() { open_.push_back(&document_); }

    bool valid() const { return valid_ && rootSeen_; }
    const Node& document() const { return document_; }
    bool tagPending() const { return pending_ != nullptr; }
    std::size_t depth() const { return open_.size() - 1; }

    void invalidate() { valid_ = false; }
    void declaration() {
        if (hasOutput_) valid_ = false;
        hasOutput_ = true;
    }
    void dtd() {
        if (rootSeen_ || dtdSeen_) valid_ = false;
        dtdSeen_ = true;
        close();
        hasOutput_ = true;
    }
    void startElement(const std::string& name, bool empty) {
        close();
        if (depth() == 0) {
            if (rootSeen_) valid_ = false;
            rootSeen_ = true;
        }
        Node* element = open_.back()->add(Node::Element, name, "");
        pending_ = element;
        if (!empty) open_.push_back(element);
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
    void attribute(const std::string& name, const std::string& value) {
        if (!pending_->attributes.emplace(name, normalizeAttribute(value)).second) valid_ = false;
    }
    void characters(const std::string& text) {
        close();
        if (text.empty()) return;
        if (depth() == 0) valid_ = false;
        open_.back()->add(Node::Text, "", normalizeLineEnds(text));
        hasOutput_ = true;
    }
    void comment(const std::string& text) {
        close();
        // "--" is not allowed inside a comment, nor a "-" before its end.
        if (text.find("--") != std::string::npos || (!text.empty() && text.back() == '-')) {
            valid_ = false;
        }
        open_.back()->add(Node::Comment, "", normalizeLineEnds(text));
        hasOutput_ = true;
    }
    void instruction(const std::string& target, const std::string& data) {
        close();
        std::string escaped;
        for (std::size_t i = 0; i < data.size(); ++i) {
            if (data.compare(i, 2, "?>") == 0) {
                escaped += "?&gt;";
                ++i;
            } else {
                escaped += data[i];
            }
        }
        std::string text = normalizeLineEnds(escaped);
        text.erase(0, text.find_first_not_of(" \t\n"));
        open_.back()->add(Node::Instruction, target, text);
        hasOutput_ = true;
    }
    void setDefaultNamespace(const std::string& uri) { defaultNamespace_ = uri; }
    void setNamespaceDeclared(bool declared) { namespaceDeclared_ = declared; }
    const std::string& defaultNamespace() const { return defaultNamespace_; }
    void endDocument() {
        close();
        open_.resize(1);
    }
    void close() { pending_ = nullptr; }

private:
    Node document_;
    std::vector<Node*> open_;
    Node* pending_ = nullptr;
    bool valid_ = true;
    bool rootSeen_ = false;
    bool dtdSeen_ = false;
    bool hasOutput_ = false;
    bool namespaceDeclared_ = false;
    std::string defaultNamespace_;
};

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

void readBack(const xercesc::DOMNode& from, Node& into) {
    for (const xercesc::DOMNode* child = from.getFirstChild(); child != nullptr;
         child = child->getNextSibling()) {
        switch (child->getNodeType()) {
            case xercesc::DOMNode::ELEMENT_NODE: {
                Node* element = into.add(Node::Element, narrow(child->getNodeName()), "");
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
            case xercesc::DOMNode::CDATA_SECTION_NODE:
                into.add(Node::Text, "", narrow(child->getNodeValue()));
                break;
            case xercesc::DOMNode::COMMENT_NODE:
                into.add(Node::Comment, "", narrow(child->getNodeValue()));
                break;
            case xercesc::DOMNode::PROCESSING_INSTRUCTION_NODE:
                into.add(Node::Instruction, narrow(child->getNodeName()),
                         narrow(child->getNodeValue()));
                break;
            default:
                break;
        }
    }
}

// The output as Xerces reads it; false when it is not well formed.
bool parse(const std::string& output, Node& tree) {
    static ThrowingErrorHandler errors;
    static xercesc::XercesDOMParser* parser = [] {
        qern::util::xml::sharedTranscoder();
        auto* made = new xercesc::XercesDOMParser();
        made->setErrorHandler(&errors);
        made->setDoNamespaces(false);
        made->setLoadExternalDTD(false);
        made->setDisableDefaultEntityResolution(true);
        made->setSecurityManager(&qern::util::xml::parserSecurityManager());
        made->setCreateEntityReferenceNodes(false);
        return made;
    }();
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(output.data()),
                                      output.size(), "written", false);
    const auto encoding = qern::util::xml::toWideString(std::string("ISO-8859-15"));
    source.setEncoding(encoding.data());
    try {
        parser->reset();
        parser->parse(source);
    } catch (const xercesc::SAXParseException&) {
        parser->resetDocumentPool();
        return false;
    }
    readBack(*parser->getDocument(), tree);
    parser->resetDocumentPool();
    return true;
}

template <typename Call>
bool refused(Call call, const char* message) {
    try {
        call();
    } catch (const XmlStreamWriterException& e) {
        QERN_FUZZ_CHECK(std::string(e.what()) == message);
        return true;
    }
    return false;
}

constexpr char noElement[] =
    "Kann Attribut nicht schreiben, weil kein aktuelles Element vorhanden ist";
constexpr char noOpenElement[] =
    "Fehler beim schreiben eines Elementendes: Es gibt kein offenes Element.";
constexpr char noNamespace[] = "Namensraum nicht gefunden";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    FuzzInput input(data, size);
    const bool indent = (input.byte() & 1) != 0;
    std::string output;
    XmlStreamWriter writer(output, "ISO-8859-15", indent);
    Model model;
    std::map<std::string, std::string> prefixOf;  // uri -> prefix, as set on the writer

    const auto prefixFor = [&](const std::string& uri, std::string& prefix) {
        if (uri == model.defaultNamespace()) {
            prefix.clear();
            return true;
        }
        const auto it = prefixOf.find(uri);
        if (it == prefixOf.end() || it->second.empty()) return false;
        prefix = it->second;
        return true;
    };

    while (!input.empty()) {
        const std::uint8_t op = input.byte();
        const std::string name = names[input.byte() % 8];
        // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the writer appends
        const std::string before = output;
        switch (op % 20) {
            case 0:
            case 1:
                writer.writeStartElement(name);
                model.startElement(name, false);
                break;
            case 2: {
                const std::string prefix = prefixes[input.byte() % 3];
                writer.writeStartElement(prefix, name, "urn:unused");
                model.startElement(prefix + ":" + name, false);
                break;
            }
            case 3:
                writer.writeEmptyElement(name);
                model.startElement(name, true);
                break;
            case 4:
            case 5: {
                const bool fails = model.endElementFails();
                QERN_FUZZ_CHECK(refused([&] { writer.writeEndElement(); }, noOpenElement) == fails);
                break;
            }
            case 6:
            case 7: {
                const std::string value = textFrom(input);
                const bool fails = model.attributeFails();
                QERN_FUZZ_CHECK(refused([&] { writer.writeAttribute(name, value); }, noElement) ==
                                fails);
                if (fails) {
                    QERN_FUZZ_CHECK(output == before);
                } else {
                    model.attribute(name, value);
                }
                break;
            }
            case 8: {
                const std::string text = textFrom(input);
                writer.writeCharacters(text);
                model.characters(text);
                break;
            }
            case 9: {
                const std::string text = textFrom(input);
                writer.writeTextElement(name, text);
                model.startElement(name, text.empty());
                if (!text.empty()) {
                    model.characters(text);
                    model.endElementFails();
                }
                break;
            }
            case 10: {
                const std::string text = textFrom(input);
                writer.writeTextElementIfNotEmpty(name, text);
                if (!text.empty()) {
                    model.startElement(name, false);
                    model.characters(text);
                    model.endElementFails();
                }
                break;
            }
            case 11: {
                const std::string text = textFrom(input);
                writer.writeComment(text);
                model.comment(text);
                break;
            }
            case 12: {
                const std::string text = textFrom(input);
                writer.writeCData(text);
                // A CDATA section is written even for an empty text.
                model.characters(text);
                if (text.empty() && model.depth() == 0) model.invalidate();
                break;
            }
            case 13: {
                const std::string target = std::string("t") + prefixes[input.byte() % 3];
                const std::string text = textFrom(input);
                writer.writeProcessingInstruction(target, text);
                model.instruction(target, text);
                break;
            }
            case 14:
                writer.writeStartDocument();
                model.close();
                model.declaration();
                break;
            case 15:
                writer.writeEndDocument();
                model.endDocument();
                break;
            case 16: {
                const std::string uri = uris[input.byte() % 4];
                writer.setDefaultNamespace(uri);
                model.setDefaultNamespace(uri);
                if ((input.byte() & 1) != 0) {
                    writer.setDefaultNamespaceDeclared(false);
                    model.setNamespaceDeclared(false);
                }
                break;
            }
            case 17: {
                const std::string uri = uris[input.byte() % 4];
                const std::string prefix = prefixes[input.byte() % 3];
                if ((input.byte() & 1) != 0) {
                    writer.setPrefix(prefix, uri);
                    prefixOf[uri] = prefix;
                    break;
                }
                const bool fails = model.attributeFails();
                QERN_FUZZ_CHECK(refused([&] { writer.writeNamespace(prefix, uri); }, noElement) ==
                                fails);
                if (!fails) model.attribute("xmlns:" + prefix, uri);
                break;
            }
            case 18: {
                const std::string uri = uris[input.byte() % 4];
                std::string prefix;
                const bool known = prefixFor(uri, prefix);
                QERN_FUZZ_CHECK(
                    // NOLINTNEXTLINE(readability-suspicious-call-argument): namespace, then name
                    refused([&] { writer.writeStartElement(uri, name); }, noNamespace) == !known);
                if (!known) {
                    // Refused before anything is written.
                    QERN_FUZZ_CHECK(output == before);
                } else {
                    model.startElement(prefix.empty() ? name : prefix + ":" + name, false);
                }
                break;
            }
            case 19: {
                const std::string text = textFrom(input, true);
                writer.writeRaw(text);
                model.characters(text);
                if (input.byte() % 4 == 0) {
                    writer.writeDtd(name);
                    model.dtd();
                }
                break;
            }
        }
    }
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
