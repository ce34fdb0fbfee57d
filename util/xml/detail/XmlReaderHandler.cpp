#include "util/xml/detail/XmlReaderHandler.h"

#include "util/Lexical.h"
#include "util/xml/detail/ParserSecurity.h"
#include "util/xml/detail/Transcoding.h"
#include "util/xml/detail/XmlProcessState.h"

#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

#include <algorithm>

namespace qern::util::xml {

namespace {

bool holdsAttributeOrGap(const XPath& pattern) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i].kind != XPathStep::kElement) return true;
    }
    return false;
}

// FNV-1a over the UTF-16 units of a name.
class NameHash {
public:
    void add(std::uint32_t unit) { value_ = (value_ ^ unit) * 16777619u; }
    std::uint32_t value() const { return value_; }

private:
    std::uint32_t value_ = 2166136261u;
};

std::uint32_t nameHash(const XMLCh* name) {
    NameHash hash;
    for (; *name != 0; ++name)
        hash.add(*name);
    return hash.value();
}

const std::shared_ptr<const XPath>& emptyPattern() {
    static const auto* empty = new std::shared_ptr<const XPath>(std::make_shared<const XPath>());
    return *empty;
}

constexpr std::size_t kComparedSteps = 16;

bool limited(std::size_t count, std::int32_t maxCount) {
    // -1 means no limit: compared unsigned it is never reached.
    return count >= static_cast<std::uint32_t>(maxCount);
}

}  // namespace

XmlReaderHandler::XmlReaderHandler(const char* text, std::uint32_t length, const XmlQuery& root,
                                   const std::string& stopPath, XmlReaderState& state,
                                   const XmlTransformations* transformations, std::string* output)
    : text_(text),
      length_(length),
      state_(state),
      stopPath_(stopPath),
      matcher_(state.matcher),
      output_(output) {
    matcher_.clear();
    buildNode(root_, root, XPath());
    linkNodes(root_);
    root_.entry = &rootEntry_;
    rootEntry_.path = root_.pathText;
    if (transformations != nullptr) {
        for (const XmlTransformations::Entry& entry : transformations->entries()) {
            transformations_.push_back({XPath(entry.path), entry.function});
        }
        for (Transformation& transformation : transformations_) {
            transformation.matcherHandle = follow(transformation.pattern);
        }
    }
    stopHandle_ = follow(stopPath_);
    // A read that continues another finds elements open; their levels are matched here once.
    matcher_.start(state_.currentPath);
    if (state_.locator != nullptr) state_.entityGuard.setLocator(state_.locator);
}

XmlReaderHandler::~XmlReaderHandler() = default;

void XmlReaderHandler::buildNode(Node& node, const XmlQuery& query, const XPath& parentPattern) {
    ParsedPath parsed = XmlThreadState::get().parsedPath(query.path());
    if (&node == &root_) {
        // The root stands for the document whatever its path says, so that its children's
        // paths mean the same under every root.
        node.pattern = emptyPattern();
    } else if (parentPattern.isEmpty()) {
        node.pattern = std::move(parsed.pattern);
    } else {
        node.pattern = std::make_shared<const XPath>(parentPattern.concat(*parsed.pattern));
    }
    paths_.push_back(std::move(parsed.text));
    node.pathText = paths_.back().get();
    node.maxCount = query.maxCount();
    if (&node != &root_) {
        const XPath& pattern = *node.pattern;
        if (!pattern.isEmpty() && node.maxCount == -1) earlyStopAllowed_ = false;
        if (holdsAttributeOrGap(pattern)) attributesWanted_ = true;
        if (!pattern.isEmpty()) {
            const XPathStep& last = pattern[pattern.size() - 1];
            if (last.kind == XPathStep::kGap) anyAttribute_ = true;
            if (last.kind == XPathStep::kAttribute) attributeNames_.push_back(last.name);
        }
    }
    node.childrenFrom = node.pattern->hasGap() ? 0 : node.pattern->size();
    node.children.resize(query.children().size());
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        buildNode(node.children[i], query.children()[i], *node.pattern);
    }
}

void XmlReaderHandler::linkNodes(Node& node) {
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        Node& child = node.children[i];
        child.parent = &node;
        child.index = i;
        child.matcherHandle = follow(*child.pattern);
        const std::size_t from = node.childrenFrom;
        if (from < child.pattern->size() && (*child.pattern)[from].kind != XPathStep::kGap) {
            child.leadStep = &(*child.pattern)[from];
        }
        linkNodes(child);
    }
}

XmlMatches XmlReaderHandler::takeMatches() {
    XmlMatches matches;
    if (!rootEntry_.groups.empty()) matches.entries = std::move(rootEntry_.groups.front());
    matches.paths = std::move(paths_);
    return matches;
}

void XmlReaderHandler::giveEntry(Node& node) {
    // Walk up to the nearest node that has an entry, then come back down: the nearest
    // one lends its current group, every node in between opens a new group, so that the
    // k-th match of a query owns the k-th group.
    std::vector<Node*>& chain = chain_;
    chain.clear();
    Node* ancestor = &node;
    while (ancestor->entry == nullptr) {
        chain.push_back(ancestor);
        ancestor = ancestor->parent;
    }
    if (ancestor->entry->groups.empty()) {
        ancestor->entry->groups.emplace_back(ancestor->children.size());
    }
    XmlMatchGroup* group = &ancestor->entry->groups.back();
    for (std::size_t i = chain.size(); i-- > 0;) {
        Node& current = *chain[i];
        current.entry = &(*group)[current.index];
        if (!current.entry->path) current.entry->path = current.pathText;
        if (i > 0) {
            current.entry->groups.emplace_back(current.children.size());
            group = &current.entry->groups.back();
        }
    }
}

void XmlReaderHandler::forgetEntries(Node& node) {
    for (Node& child : node.children) {
        child.entry = nullptr;
        forgetEntries(child);
    }
}

std::size_t XmlReaderHandler::follow(const XPath& pattern) {
    // A pattern without gaps can stand only for the path down to its own length, so it is
    // compared with the current path step by step, from where its parent left off: for
    // the few short paths of nearly every read that costs less than keeping sets of
    // positions. Those sets serve the patterns with gaps, and long ones, whose comparison
    // would grow with the depth.
    return pattern.hasGap() || pattern.size() > kComparedSteps ? matcher_.add(pattern) : kUnmatched;
}

MatchResult XmlReaderHandler::matchChild(const Node& node, const Node& child) const {
    // Only the root and nodes whose pattern the current path lies below get here.
    const XPath& path = state_.currentPath;
    const std::size_t from = node.childrenFrom;
    const XPathStep* lead = child.leadStep;
    if (lead != nullptr) {
        // The first comparison of the match, made here: it rules out most children, also
        // those that the matcher follows.
        if (from >= path.size()) return MatchResult::None;
        const XPathStep& step = path[from];
        if (lead->position != XPathStep::kAnyPosition && step.position != XPathStep::kAnyPosition &&
            lead->position != step.position) {
            return MatchResult::None;
        }
        if (lead->kind != step.kind || lead->name != step.name) return MatchResult::None;
    }
    if (child.matcherHandle != kUnmatched) return matcher_.result(child.matcherHandle);
    return child.pattern->matchFrom(path, lead == nullptr ? from : from + 1);
}

bool XmlReaderHandler::matchesHere(const XPath& pattern, std::size_t matcherHandle) const {
    if (matcherHandle != kUnmatched) return matcher_.result(matcherHandle) == MatchResult::Full;
    return pattern.matchesExactly(state_.currentPath);
}

bool XmlReaderHandler::record(Node& node, std::uint32_t start, std::uint32_t length) {
    bool recorded = false;
    for (Node& child : node.children) {
        switch (matchChild(node, child)) {
            case MatchResult::Full:
                if (child.entry == nullptr) giveEntry(child);
                if (!limited(child.entry->matches.size(), child.maxCount)) {
                    XmlMatchEntry& entry = *child.entry;
                    entry.matches.push_back({text_ + start, length});
                    if (!child.children.empty()) {
                        if (entry.groups.size() < entry.matches.size()) {
                            entry.groups.emplace_back(child.children.size());
                        }
                        child.entry = nullptr;
                    }
                    forgetEntries(child);
                    recorded = true;
                } else if (!child.children.empty()) {
                    // Beyond the limit: what the children find in the next match must not
                    // land in the group of the last recorded one.
                    child.entry = nullptr;
                    forgetEntries(child);
                }
                break;
            case MatchResult::Below:
                if (record(child, start, length)) recorded = true;
                break;
            case MatchResult::None:
                break;
        }
    }
    return recorded;
}

bool XmlReaderHandler::satisfied(const Node& node) const {
    return std::all_of(node.children.begin(), node.children.end(), [this](const Node& child) {
        return (child.pattern->isEmpty() ||
                (child.entry != nullptr && limited(child.entry->matches.size(), child.maxCount))) &&
               satisfied(child);
    });
}

void XmlReaderHandler::requestStopIfSatisfied() {
    // The payload behind the header can be huge: once every query has what it asked for,
    // the rest of the document is never scanned.
    if (earlyStopAllowed_ && satisfied(root_)) stopRequested_ = true;
}

std::uint32_t XmlReaderHandler::sourceOffset() const {
    return static_cast<std::uint32_t>(state_.reader->getSrcOffset() & 0xFFFFFFFFu) +
           state_.offsetBase;
}

void XmlReaderHandler::settleOffsetBase() {
    // Whether the parser counts a byte-order mark depends on whether an XML declaration
    // follows it; the root's start tag, which ends in ">", tells which it did.
    state_.offsetSettled = true;
    std::uint32_t mark = 0;
    if (length_ >= 3 && std::string(text_, 3) == "\xEF\xBB\xBF") {
        mark = 3;
    } else if (length_ >= 2 &&
               (std::string(text_, 2) == "\xFF\xFE" || std::string(text_, 2) == "\xFE\xFF")) {
        mark = 2;
    }
    if (mark == 0) return;
    const std::uint32_t width = state_.layout.width;
    const std::uint32_t raw = sourceOffset();
    const auto closesTag = [&](std::uint32_t end) {
        return end >= width && end <= length_ && unitAt(end - width) == '>';
    };
    if (!closesTag(raw) && closesTag(raw + mark)) state_.offsetBase = mark;
}

std::uint32_t XmlReaderHandler::unitAt(std::uint32_t offset) const {
    const auto byte = [this](std::uint32_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(text_[at]));
    };
    if (state_.layout.width == 1) return byte(offset);
    return state_.layout.bigEndian ? (byte(offset) << 8) | byte(offset + 1)
                                   : byte(offset) | (byte(offset + 1) << 8);
}

bool XmlReaderHandler::isSpace(std::uint32_t unit) {
    return unit == ' ' || unit == '\t' || unit == '\r' || unit == '\n';
}

std::uint32_t XmlReaderHandler::tagStartBefore(std::uint32_t end) const {
    // The parser's offset after a tag is exact, while the one before its token is not
    // (after an entity reference it points into the replacement text). A tag holds no
    // "<" but its first, not even inside a quoted value, so the nearest one back is it.
    const std::uint32_t width = state_.layout.width;
    if (end > length_) end = length_ - length_ % width;
    if (width == 1) {
        for (std::uint32_t at = end; at > 0;) {
            if (text_[--at] == '<') return at;
        }
        return end;
    }
    for (std::uint32_t at = end; at >= width;) {
        at -= width;
        if (unitAt(at) == '<') return at;
    }
    return end;
}

void XmlReaderHandler::scanStartTag(std::uint32_t start, std::uint32_t end) {
    tagAttributes_.clear();
    tagIndexed_ = false;
    const std::uint32_t width = state_.layout.width;
    const auto more = [&](std::uint32_t at) { return at + width <= end; };
    std::uint32_t at = start + width;
    while (more(at) && !isSpace(unitAt(at)) && unitAt(at) != '>' && unitAt(at) != '/') {
        at += width;
    }
    for (;;) {
        while (more(at) && isSpace(unitAt(at)))
            at += width;
        if (!more(at) || unitAt(at) == '>' || unitAt(at) == '/') return;
        TagAttribute attribute{};
        attribute.nameStart = at;
        while (more(at) && !isSpace(unitAt(at)) && unitAt(at) != '=')
            at += width;
        attribute.nameEnd = at;
        while (more(at) && isSpace(unitAt(at)))
            at += width;
        if (!more(at) || unitAt(at) != '=') return;
        at += width;
        while (more(at) && isSpace(unitAt(at)))
            at += width;
        if (!more(at)) return;
        const std::uint32_t quote = unitAt(at);
        if (quote != '"' && quote != '\'') return;
        at += width;
        attribute.valueStart = at;
        while (more(at) && unitAt(at) != quote)
            at += width;
        if (!more(at)) return;
        attribute.valueEnd = at;
        at += width;
        tagAttributes_.push_back(attribute);
    }
}

bool XmlReaderHandler::nameEquals(const TagAttribute& attribute, const XMLCh* qName) {
    const std::uint32_t width = state_.layout.width;
    bool ascii = true;
    std::size_t i = 0;
    for (std::uint32_t at = attribute.nameStart; at < attribute.nameEnd; at += width, ++i) {
        const std::uint32_t unit = unitAt(at);
        if (width == 1 && unit > 127) {
            ascii = false;
            break;
        }
        if (qName[i] != unit) return false;
    }
    if (ascii) return qName[i] == 0;
    const XMLCh* decoded = decodedName(attribute);
    return decoded != nullptr && xercesc::XMLString::equals(decoded, qName);
}

const XMLCh* XmlReaderHandler::decodedName(const TagAttribute& attribute) {
    // A name with other characters is compared in the parser's terms, decoded as the
    // document is.
    if (!state_.nameTranscoder) {
        xercesc::XMLTransService::Codes code = xercesc::XMLTransService::Ok;
        state_.nameTranscoder.reset(xercesc::XMLPlatformUtils::fgTransService->makeNewTranscoderFor(
            state_.sourceEncoding.c_str(), code, 1024, xercesc::XMLPlatformUtils::fgMemoryManager));
        if (code != xercesc::XMLTransService::Ok) state_.nameTranscoder.reset();
        if (!state_.nameTranscoder) return nullptr;
    }
    const std::uint32_t bytes = attribute.nameEnd - attribute.nameStart;
    decodedName_.resize(bytes + 1);
    std::vector<unsigned char> sizes(bytes + 1);
    XMLSize_t eaten = 0;
    const XMLSize_t made = state_.nameTranscoder->transcodeFrom(
        reinterpret_cast<const XMLByte*>(text_ + attribute.nameStart), bytes, decodedName_.data(),
        bytes, eaten, sizes.data());
    decodedName_[made] = 0;
    return decodedName_.data();
}

bool XmlReaderHandler::isNamespaceDeclaration(const TagAttribute& attribute) const {
    const std::uint32_t width = state_.layout.width;
    std::uint32_t at = attribute.nameStart;
    for (const char c : {'x', 'm', 'l', 'n', 's'}) {
        if (at >= attribute.nameEnd || unitAt(at) != static_cast<std::uint32_t>(c)) return false;
        at += width;
    }
    return at >= attribute.nameEnd || unitAt(at) == ':';
}

const XmlReaderHandler::TagAttribute* XmlReaderHandler::findInTag(const XMLCh* qName,
                                                                  std::size_t& next) {
    // The parser reports the attributes in the tag's order, leaving out namespace
    // declarations and adding defaulted attributes after the rest, so the next one in the
    // tag is nearly always the one; the others are looked up by name, and a start tag with
    // tens of thousands of attributes still costs time in proportion to its length.
    while (next < tagAttributes_.size()) {
        const TagAttribute& candidate = tagAttributes_[next];
        if (nameEquals(candidate, qName)) return &tagAttributes_[next++];
        if (!isNamespaceDeclaration(candidate)) break;
        ++next;
    }
    if (!tagIndexed_) indexTag();
    const std::uint32_t hash = nameHash(qName);
    const std::size_t mask = tagIndex_.size() - 1;
    for (std::size_t slot = hash & mask; tagIndex_[slot] != 0; slot = (slot + 1) & mask) {
        const std::size_t i = tagIndex_[slot] - 1;
        if (tagAttributes_[i].hash == hash && nameEquals(tagAttributes_[i], qName)) {
            next = i + 1;
            return &tagAttributes_[i];
        }
    }
    return nullptr;
}

void XmlReaderHandler::indexTag() {
    tagIndexed_ = true;
    std::size_t buckets = 16;
    while (buckets < 2 * tagAttributes_.size())
        buckets *= 2;
    tagIndex_.assign(buckets, 0);
    for (std::size_t i = 0; i < tagAttributes_.size(); ++i) {
        TagAttribute& attribute = tagAttributes_[i];
        attribute.hash = hashOfTagName(attribute);
        std::size_t slot = attribute.hash & (buckets - 1);
        while (tagIndex_[slot] != 0)
            slot = (slot + 1) & (buckets - 1);
        tagIndex_[slot] = static_cast<std::uint32_t>(i + 1);
    }
}

std::uint32_t XmlReaderHandler::hashOfTagName(const TagAttribute& attribute) {
    const std::uint32_t width = state_.layout.width;
    NameHash hash;
    for (std::uint32_t at = attribute.nameStart; at < attribute.nameEnd; at += width) {
        const std::uint32_t unit = unitAt(at);
        if (width == 1 && unit > 127) {
            // An undecodable name never equals a reported one; any bucket will do.
            const XMLCh* decoded = decodedName(attribute);
            return decoded == nullptr ? 0 : nameHash(decoded);
        }
        hash.add(unit);
    }
    return hash.value();
}

bool XmlReaderHandler::attributeNamed(const XMLCh* localName) const {
    // A path whose last step is an attribute matches only an attribute of that name.
    for (const std::string& name : attributeNames_) {
        std::size_t i = 0;
        while (i < name.size() && localName[i] == static_cast<unsigned char>(name[i]))
            ++i;
        if (i == name.size() && localName[i] == 0) return true;
        // Names beyond ASCII are compared as the reader converts them.
        for (const char c : name) {
            if (static_cast<unsigned char>(c) > 127) return true;
        }
    }
    return false;
}

void XmlReaderHandler::recordAttributes(const xercesc::Attributes& attributes,
                                        std::uint32_t tagEnd) {
    // The tag is scanned only once an attribute turns up that some query may take.
    bool scanned = false;
    std::size_t next = 0;
    for (XMLSize_t i = 0; i < attributes.getLength(); ++i) {
        if (!anyAttribute_ && !attributeNamed(attributes.getLocalName(i))) continue;
        if (!scanned) {
            scanStartTag(tagStartBefore(tagEnd), tagEnd);
            scanned = true;
        }
        const TagAttribute* found = findInTag(attributes.getQName(i), next);
        if (found == nullptr) continue;
        assignNarrowString(attributes.getLocalName(i), name_);
        state_.currentPath.push(name_, XPathStep::kAnyPosition, XPathStep::kAttribute);
        matcher_.push(state_.currentPath[state_.currentPath.size() - 1]);
        const bool recorded = record(root_, found->valueStart, found->valueEnd - found->valueStart);
        matcher_.pop();
        state_.currentPath.pop();
        if (recorded) {
            requestStopIfSatisfied();
            if (stopRequested_) return;
        }
    }
}

void XmlReaderHandler::setDocumentLocator(const xercesc::Locator* const locator) {
    state_.locator = locator;
    state_.entityGuard.setLocator(locator);
}

void XmlReaderHandler::startElement(const XMLCh* const, const XMLCh* const localName,
                                    const XMLCh* const, const xercesc::Attributes& attributes) {
    // The parser's namespace lookup costs time quadratic in the depth.
    if (state_.currentPath.size() >= kElementDepthLimit) {
        throwParseError("Die Elemente sind tiefer als " + toString(kElementDepthLimit) +
                            " Ebenen verschachtelt",
                        state_.locator);
    }
    if (!state_.offsetSettled) settleOffsetBase();
    // The name goes straight into the storage of the path's new step.
    XPathStep& step = state_.currentPath.pushStep();
    assignNarrowString(localName, step.name);
    step.kind = XPathStep::kElement;
    step.position = state_.countSibling(step.name);
    matcher_.push(step);
    state_.openElement();
    const std::uint32_t tagEnd = sourceOffset();
    state_.spans.push_back(tagEnd);
    state_.currentOffset = tagEnd;

    if (!stopPath_.isEmpty() && matchesHere(stopPath_, stopHandle_)) {
        stopRequested_ = true;
        return;
    }
    if (attributesWanted_ && attributes.getLength() > 0) {
        recordAttributes(attributes, tagEnd);
        if (stopRequested_) return;
    }
    if (transformations_.empty() || replacing_ != 0) return;
    // Inside an element whose content is replaced nothing is written, so matches there are
    // passed over; of several entries for one element the first wins.
    for (std::size_t i = 0; i < transformations_.size(); ++i) {
        const Transformation& transformation = transformations_[i];
        if (!matchesHere(transformation.pattern, transformation.matcherHandle)) continue;
        if (copiedUpTo_ < tagEnd) output_->append(text_ + copiedUpTo_, tagEnd - copiedUpTo_);
        copiedUpTo_ = tagEnd;
        replacing_ = state_.currentPath.size();
        replacement_ = i;
        break;
    }
}

void XmlReaderHandler::endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const) {
    if (state_.spans.empty()) return;
    const std::uint32_t after = sourceOffset();
    const std::uint32_t end = tagStartBefore(after);
    state_.currentOffset = after;
    const std::uint32_t start = state_.spans.back();
    const std::uint32_t length = start < end ? end - start : 0;
    if (record(root_, start, length)) requestStopIfSatisfied();
    state_.spans.pop_back();

    if (replacing_ != 0 && replacing_ == state_.currentPath.size()) {
        replacing_ = 0;
        replaceContent(*transformations_[replacement_].function, end, after);
    }
    state_.currentPath.pop();
    matcher_.pop();
    state_.closeElement();
}

void XmlReaderHandler::replaceContent(ITransformationFunction& function, std::uint32_t end,
                                      std::uint32_t after) {
    if (copiedUpTo_ <= end) {
        const std::string old(text_ + copiedUpTo_, end - copiedUpTo_);
        output_->append(function.transform(old));
        copiedUpTo_ = end;
        return;
    }
    // An empty-element tag, which the start copied whole: it is reopened as a start tag
    // and closed with the name as the tag writes it, in the document's own bytes.
    const std::string content = function.transform(std::string());
    if (content.empty()) return;
    const std::uint32_t width = state_.layout.width;
    const std::uint32_t tagStart = tagStartBefore(after);
    std::uint32_t nameEnd = tagStart + width;
    while (nameEnd + width <= after && !isSpace(unitAt(nameEnd)) && unitAt(nameEnd) != '/' &&
           unitAt(nameEnd) != '>') {
        nameEnd += width;
    }
    const std::size_t size = output_->size();
    const std::size_t close = std::size_t{2} * width;  // the "/>" that ends the tag
    const auto outputUnit = [&](std::size_t back) {
        const std::size_t at = size - back * width;
        return state_.layout.bigEndian ? (*output_)[at + width - 1] : (*output_)[at];
    };
    if (size < close || outputUnit(2) != '/' || outputUnit(1) != '>') return;
    output_->resize(size - close);
    appendMarkup(">");
    output_->append(content);
    appendMarkup("</");
    output_->append(text_ + tagStart + width, nameEnd - tagStart - width);
    appendMarkup(">");
    copiedUpTo_ = after;
}

void XmlReaderHandler::appendMarkup(const char* ascii) {
    for (const char* c = ascii; *c != 0; ++c) {
        if (state_.layout.width == 1) {
            output_->push_back(*c);
        } else if (state_.layout.bigEndian) {
            output_->push_back('\0');
            output_->push_back(*c);
        } else {
            output_->push_back(*c);
            output_->push_back('\0');
        }
    }
}

void XmlReaderHandler::startPrefixMapping(const XMLCh* const prefix, const XMLCh* const uri) {
    prefixes_[toNarrowString(uri, true)] = toNarrowString(prefix, true);
    state_.noteNamespace(xercesc::XMLString::stringLen(uri));
}

void XmlReaderHandler::fatalError(const xercesc::SAXParseException& exception) {
    throw xercesc::SAXParseException(exception);
}

}  // namespace qern::util::xml
