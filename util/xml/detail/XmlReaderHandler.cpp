#include "util/xml/detail/XmlReaderHandler.h"

#include "util/Lexical.h"
#include "util/xml/detail/ParserSecurity.h"

#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>

namespace qern::util::xml {

namespace {

// Every read sets the state's matcher up anew with its own patterns, the query tree's
// first. Compiling the queries cost a small read more than a tenth of what the parser does
// for it, and most callers ask the same read after read.
XmlQueryTree& compiledQueries(const XmlQuery& root, XmlReaderState& state) {
    state.matcher.clear();
    if (state.queries && state.queries->compiledFrom(root)) {
        state.queries->restart();
    } else {
        state.queries.reset();
        state.queries = std::make_unique<XmlQueryTree>(root, state.matcher, state.names);
    }
    return *state.queries;
}

XPath stopPathOf(const std::string& text) {
    // Parsing an empty text would still reserve room for a step.
    return text.empty() ? XPath() : XPath(text);
}

}  // namespace

XmlReaderHandler::XmlReaderHandler(const XmlReadRequest& request, XmlReaderState& state)
    : state_(state),
      queries_(compiledQueries(request.queries, state)),
      copier_(request.transformations, request.output, request.length, state.spans, state.matcher),
      stopPath_(stopPathOf(request.stopPath)),
      stopAt_(stopPath_, state.matcher),
      tagAttributes_(state.spans, state.nameTranscoder, state.sourceEncoding),
      mayPassOver_(stopPath_.isEmpty() && copier_.idle()) {
    // A read that continues another may ask other queries.
    state_.forgetNotes();
    state_.spans.setText(request.text, request.length);
    state_.prefixes.begin();
    // A read that continues another finds elements open; their levels are matched here once.
    state_.matcher.start(state_.currentPath);
    if (state_.locator != nullptr) state_.entityGuard.setLocator(state_.locator);
}

XmlReaderHandler::~XmlReaderHandler() = default;

void XmlReaderHandler::nameStep(XPathStep& step, std::uint32_t id) const {
    // A step mostly takes the storage of a sibling of the same name.
    if (step.nameId == id) return;
    const std::string& name = state_.names.name(id);
    step.name.clear();
    step.name.append(name);
    step.nameId = id;
}

void XmlReaderHandler::noteContent(XmlReaderState::ElementNotes& notes) {
    XmlReaderState::ElementNotes* parent = state_.parentNotes();
    const XPath& here = state_.currentPath;
    // Siblings of one name share the answer, unless some query gives a position at their
    // depth: a record's fields are worked out once per kind of record.
    std::uint32_t nameId = 0;
    if (parent != nullptr && !here.isEmpty() && !queries_.positionedAt(here.size() - 1)) {
        nameId = here[here.size() - 1].nameId;
        if (nameId != 0 && parent->childNameId == nameId) {
            notes.content = parent->childContent;
            notes.namer = parent->childNamer;
            return;
        }
    }
    notes.namer = parent != nullptr ? parent->namer : nullptr;
    notes.content = queries_.mayNameInside(here, notes.namer) ? XmlReaderState::Content::Named
                                                              : XmlReaderState::Content::Unnamed;
    if (nameId != 0) {
        parent->childNameId = nameId;
        parent->childContent = notes.content;
        parent->childNamer = notes.namer;
    }
}

void XmlReaderHandler::passOver(const XMLCh* localName, const xercesc::Attributes& attributes) {
    // The names that a followed element would have converted fail here as they would
    // there.
    state_.names.check(localName);
    passOverNamed(attributes);
}

void XmlReaderHandler::passOverNamed(const xercesc::Attributes& attributes) {
    ++passedOver_;
    const std::uint32_t tagEnd = state_.spans.followsMarkup()
                                     ? state_.spans.openNextElement()
                                     : state_.spans.openElement(state_.reader->getSrcOffset());
    if (!queries_.wantsAttributes() || attributes.getLength() == 0) return;
    tagAttributes_.beginTag(tagEnd);
    for (XMLSize_t i = 0; i < attributes.getLength(); ++i) {
        if (!queries_.mayTakeAttribute(attributes.getLocalName(i))) continue;
        if (tagAttributes_.find(attributes.getQName(i)) == nullptr) continue;
        state_.names.check(attributes.getLocalName(i));
    }
}

bool XmlReaderHandler::record(const char* start, std::uint32_t length) {
    if (!queries_.record(state_.currentPath, start, length)) return false;
    if (queries_.complete()) queriesComplete_ = true;
    return true;
}

void XmlReaderHandler::recordAttributes(const xercesc::Attributes& attributes) {
    for (XMLSize_t i = 0; i < attributes.getLength(); ++i) {
        if (!queries_.mayTakeAttribute(attributes.getLocalName(i))) continue;
        const XmlAttributeSpan* found = tagAttributes_.find(attributes.getQName(i));
        if (found == nullptr) continue;
        XPathStep& step = state_.currentPath.pushStep();
        nameStep(step, state_.names.idOf(attributes.getLocalName(i)));
        step.position = XPathStep::kAnyPosition;
        step.kind = XPathStep::kAttribute;
        state_.matcher.push(step);
        queries_.stepped(state_.currentPath.size());
        const bool recorded =
            record(state_.spans.text() + found->valueStart, found->valueEnd - found->valueStart);
        state_.matcher.pop();
        state_.currentPath.pop();
        if (recorded && shouldStop()) return;
    }
}

void XmlReaderHandler::throwTooDeep() const {
    throwParseError(
        "Die Elemente sind tiefer als " + toString(kElementDepthLimit) + " Ebenen verschachtelt",
        state_.locator);
}

void XmlReaderHandler::setDocumentLocator(const xercesc::Locator* const locator) {
    state_.locator = locator;
    state_.entityGuard.setLocator(locator);
}

void XmlReaderHandler::startElement(const XMLCh* const, const XMLCh* const localName,
                                    const XMLCh* const, const xercesc::Attributes& attributes) {
    // The parser's namespace lookup costs time quadratic in the depth.
    if (passedOver_ != 0) {
        if (state_.currentPath.size() + passedOver_ >= kElementDepthLimit) throwTooDeep();
        passOver(localName, attributes);
        return;
    }
    if (state_.currentPath.size() >= kElementDepthLimit) throwTooDeep();
    if (mayPassOver_ && passesOver()) {
        passOver(localName, attributes);
        return;
    }
    const std::uint32_t nameId = state_.names.idOf(localName);
    // A child that no query names, beside those it does, is passed over too. It is still
    // counted among its siblings: a read that continues this one may ask for its name.
    if (mayPassOver_ && !queries_.mayNameChild(state_.currentPath.size(), nameId)) {
        state_.countSibling(nameId);
        passOverNamed(attributes);
        return;
    }
    // The name goes straight into the storage of the path's new step.
    XPathStep& step = state_.currentPath.pushStep();
    nameStep(step, nameId);
    step.kind = XPathStep::kElement;
    step.position = state_.countSibling(step.nameId);
    state_.matcher.push(step);
    queries_.stepped(state_.currentPath.size());
    state_.openElement();
    const std::uint32_t tagEnd = state_.spans.followsMarkup()
                                     ? state_.spans.openNextElement()
                                     : state_.spans.openElement(state_.reader->getSrcOffset());

    if (!stopPath_.isEmpty() && stopAt_.isAt(state_.matcher, state_.currentPath)) {
        stopPathReached_ = true;
        return;
    }
    if (queries_.wantsAttributes() && attributes.getLength() > 0) {
        tagAttributes_.beginTag(tagEnd);
        recordAttributes(attributes);
        if (shouldStop()) return;
    }
    copier_.startElement(state_.matcher, state_.currentPath, tagEnd);
}

void XmlReaderHandler::endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const) {
    XmlContentSpan span{};
    const bool open = state_.spans.followsMarkup()
                          ? state_.spans.closeNextElement(span)
                          : state_.spans.closeElement(state_.reader->getSrcOffset(), span);
    if (!open) return;
    if (passedOver_ != 0) {
        --passedOver_;
        return;
    }
    record(state_.spans.text() + span.start, span.length);
    copier_.endElement(state_.currentPath.size(), span);
    state_.currentPath.pop();
    state_.matcher.pop();
    state_.closeElement();
}

void XmlReaderHandler::startPrefixMapping(const XMLCh* const prefix, const XMLCh* const uri) {
    state_.noteNamespace(state_.prefixes.declare(prefix, uri));
}

void XmlReaderHandler::fatalError(const xercesc::SAXParseException& exception) {
    throw xercesc::SAXParseException(exception);
}

}  // namespace qern::util::xml
