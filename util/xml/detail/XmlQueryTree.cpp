#include "util/xml/detail/XmlQueryTree.h"

#include "util/xml/detail/FollowedPath.h"
#include "util/xml/detail/XmlProcessState.h"

#include <algorithm>

namespace qern::util::xml {

namespace {

bool holdsAttributeOrGap(const XPath& pattern) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i].kind != XPathStep::kElement) return true;
    }
    return false;
}

const std::shared_ptr<const XPath>& emptyPattern() {
    static const auto* empty = new std::shared_ptr<const XPath>(std::make_shared<const XPath>());
    return *empty;
}

std::size_t queriesIn(const XmlQuery& query) {
    std::size_t count = 1;
    for (const XmlQuery& child : query.children())
        count += queriesIn(child);
    return count;
}

bool sameQueries(const XmlQuery& a, const XmlQuery& b) {
    if (a.maxCount() != b.maxCount() || a.children().size() != b.children().size() ||
        a.path() != b.path()) {
        return false;
    }
    for (std::size_t i = 0; i < a.children().size(); ++i) {
        if (!sameQueries(a.children()[i], b.children()[i])) return false;
    }
    return true;
}

bool limited(std::size_t count, std::int32_t maxCount) {
    // -1 means no limit: compared unsigned it is never reached.
    return count >= static_cast<std::uint32_t>(maxCount);
}

}  // namespace

XmlQueryTree::XmlQueryTree(const XmlQuery& root, PathMatcher& matcher, XmlNameTable& names)
    : matcher_(matcher), names_(names), source_(root) {
    // Grown one by one, the texts would be moved at every doubling of the storage.
    paths_.reserve(queriesIn(root));
    buildNode(root_, root, XPath());
    linkNodes(root_);
    numberNames();
    root_.entry = &rootEntry_;
    rootEntry_.path = root_.pathText;
}

void XmlQueryTree::buildNode(Node& node, const XmlQuery& query, const XPath& parentPattern) {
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
        if (!pattern.isEmpty() && (node.maxCount == -1 || !query.children().empty())) {
            completable_ = false;
        }
        if (holdsAttributeOrGap(pattern)) attributesWanted_ = true;
        if (!query.children().empty()) grouped_ = true;
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            if (pattern[i].position == XPathStep::kAnyPosition) continue;
            positioned_ |= i < 64 ? std::uint64_t{1} << i : 0;
        }
        if (!pattern.isEmpty()) {
            const XPathStep& last = pattern[pattern.size() - 1];
            if (last.kind == XPathStep::kGap) anyAttribute_ = true;
            if (last.kind == XPathStep::kAttribute) attributeNames_.push_back(last.name);
        }
    }
    node.gapped = node.pattern->hasGap();
    if (node.gapped) gapped_ = true;
    node.childrenFrom = node.gapped ? 0 : node.pattern->size();
    if (node.childrenFrom != 0) node.stampedSize = node.childrenFrom;
    node.children.resize(query.children().size());
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        buildNode(node.children[i], query.children()[i], *node.pattern);
    }
}

bool XmlQueryTree::compiledFrom(const XmlQuery& root) const {
    return sameQueries(source_, root);
}

void XmlQueryTree::restart() {
    restartNode(root_);
    followPatterns(root_);
    if (namesGeneration_ != names_.generation()) numberNames();
    // The root's group keeps its storage for the next read's entries.
    rootEntry_.matches = XmlFragments();
    rootEntry_.groups.clear();
    root_.entry = &rootEntry_;
    rootEntry_.path = root_.pathText;
    stamps_.clear();
    lastStamp_ = 0;
}

void XmlQueryTree::restartNode(Node& node) {
    node.entry = nullptr;
    node.knownStamp = 0;
    node.known = MatchResult::None;
    for (Node& child : node.children)
        restartNode(child);
}

void XmlQueryTree::followPatterns(Node& node) {
    // In the order in which `linkNodes` added them, so that every handle stays right; a
    // pattern that is compared step by step stays so.
    for (Node& child : node.children) {
        if (child.matcherHandle != FollowedPath::kCompared) {
            child.matcherHandle = FollowedPath::follow(*child.pattern, matcher_);
        }
        followPatterns(child);
    }
}

void XmlQueryTree::linkNodes(Node& node) {
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        Node& child = node.children[i];
        child.parent = &node;
        child.index = i;
        child.matcherHandle = FollowedPath::follow(*child.pattern, matcher_);
        const std::size_t from = node.childrenFrom;
        if (from < child.pattern->size() && (*child.pattern)[from].kind != XPathStep::kGap) {
            child.leadStep = &(*child.pattern)[from];
        }
        linkNodes(child);
    }
}

void XmlQueryTree::numberNames() {
    nameLeads(root_);
    namesGeneration_ = names_.generation();
    stepDepths_.clear();
    if (!gapped_) noteStepDepths(root_);
}

void XmlQueryTree::noteStepDepths(const Node& node) {
    const XPath& pattern = *node.pattern;
    for (std::size_t i = 0; i < pattern.size() && i < 64; ++i) {
        if (pattern[i].kind != XPathStep::kElement) continue;
        const std::uint32_t id = names_.idOf(pattern[i].name);
        if (id >= stepDepths_.size()) stepDepths_.resize(id + 1, 0);
        stepDepths_[id] |= std::uint64_t{1} << i;
    }
    for (const Node& child : node.children)
        noteStepDepths(child);
}

void XmlQueryTree::nameLeads(Node& node) {
    for (Node& child : node.children) {
        if (child.leadStep != nullptr) child.leadId = names_.idOf(child.leadStep->name);
        child.stepIds.clear();
        if (child.matcherHandle == FollowedPath::kCompared) {
            const XPath& pattern = *child.pattern;
            for (std::size_t i = 0; i < pattern.size(); ++i)
                child.stepIds.push_back(names_.idOf(pattern[i].name));
        }
        nameLeads(child);
    }
    indexChildren(node);
}

void XmlQueryTree::indexChildren(Node& node) {
    // A few children are compared one after the other sooner than a name is looked up; the
    // numbers of names that a state has met are few, bar in a document of many thousands.
    constexpr std::size_t kIndexedFrom = 4;
    constexpr std::uint32_t kIndexedIds = 1u << 16;
    node.indexed = false;
    node.leadLists.clear();
    node.ledChildren.clear();
    node.unledChildren.clear();
    if (node.children.size() < kIndexedFrom) return;
    for (const Node& child : node.children) {
        if (child.leadStep != nullptr && child.leadId >= kIndexedIds) return;
    }
    node.indexed = true;
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        const Node& child = node.children[i];
        if (child.leadStep == nullptr) {
            node.unledChildren.push_back(i);
            for (auto& led : node.ledChildren)
                led.push_back(i);
            continue;
        }
        if (child.leadId >= node.leadLists.size()) node.leadLists.resize(child.leadId + 1, 0);
        std::uint32_t& list = node.leadLists[child.leadId];
        if (list == 0) {
            node.ledChildren.push_back(node.unledChildren);
            list = static_cast<std::uint32_t>(node.ledChildren.size());
        }
        node.ledChildren[list - 1].push_back(i);
    }
}

bool XmlQueryTree::childrenComplete(const Node& node) {
    return std::all_of(node.children.begin(), node.children.end(), [](const Node& child) {
        if (child.pattern->isEmpty()) return childrenComplete(child);
        return child.entry != nullptr && limited(child.entry->matches.size(), child.maxCount);
    });
}

bool XmlQueryTree::mayTakeAttribute(const XMLCh* localName) const {
    if (anyAttribute_) return true;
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

XmlMatches XmlQueryTree::takeMatches() {
    XmlMatches matches;
    if (!rootEntry_.groups.empty()) matches.entries = std::move(rootEntry_.groups.front());
    matches.paths = paths_;
    return matches;
}

MatchResult XmlQueryTree::matchChild(const XPath& here, const Node& node, Node& child) {
    // Against a path longer than a pattern without gaps, the result depends only on the
    // path's steps up to the pattern's length.
    const std::size_t size = child.stampedSize;
    if (here.size() <= size || size > stamps_.size() || stamps_[size - 1] == 0) {
        return compareChild(here, node, child);
    }
    if (child.knownStamp == stamps_[size - 1]) return child.known;
    child.known = compareChild(here, node, child);
    child.knownStamp = stamps_[size - 1];
    return child.known;
}

MatchResult XmlQueryTree::compareChild(const XPath& here, const Node& node,
                                       const Node& child) const {
    // Only the root and nodes whose pattern the current path lies below get here.
    const std::size_t from = node.childrenFrom;
    const XPathStep* lead = child.leadStep;
    if (lead != nullptr) {
        // The first comparison of the match, made here: it rules out most children, also
        // those that the matcher follows.
        if (from >= here.size()) return MatchResult::None;
        const XPathStep& place = here[from];
        const bool named = place.nameId != 0 ? place.nameId == child.leadId && lead->agrees(place)
                                             : lead->matches(place);
        if (!named) return MatchResult::None;
    }
    if (child.matcherHandle != FollowedPath::kCompared) return matcher_.result(child.matcherHandle);
    if (lead == nullptr) return child.pattern->matchFrom(here, from);
    // Most children end with their lead step: what is left to compare is the length.
    const XPath& pattern = *child.pattern;
    const std::size_t size = pattern.size();
    if (from + 1 == size) return here.size() == from + 1 ? MatchResult::Full : MatchResult::Below;
    // The pattern has no gaps here: the rest is compared step for step, by the numbers of
    // the names, as far as the path has them.
    if (here.size() < size) return MatchResult::None;
    for (std::size_t i = from + 1; i < size; ++i) {
        const XPathStep& place = here[i];
        if (place.nameId == 0) return pattern.matchFrom(here, i);
        if (place.nameId != child.stepIds[i] || !pattern[i].agrees(place)) return MatchResult::None;
    }
    return here.size() == size ? MatchResult::Full : MatchResult::Below;
}

bool XmlQueryTree::recordBelow(Node& node, const XPath& here, const char* start,
                               std::uint32_t length) {
    // The children to compare, by index; all of them where null. One loop over either, so
    // that the step into each child is made in one place and costs no call.
    const std::vector<std::size_t>* candidates = nullptr;
    if (node.indexed) {
        candidates = &node.unledChildren;
        if (node.childrenFrom < here.size()) {
            const std::uint32_t nameId = here[node.childrenFrom].nameId;
            // A path that the reader did not number has every child compared.
            if (nameId == 0) {
                candidates = nullptr;
            } else {
                const std::uint32_t list =
                    nameId < node.leadLists.size() ? node.leadLists[nameId] : 0;
                if (list != 0) candidates = &node.ledChildren[list - 1];
            }
        }
    }
    const std::size_t count = candidates == nullptr ? node.children.size() : candidates->size();
    bool recorded = false;
    for (std::size_t k = 0; k < count; ++k) {
        Node& child = node.children[candidates == nullptr ? k : (*candidates)[k]];
        if (recordAt(node, child, here, start, length)) recorded = true;
    }
    return recorded;
}

bool XmlQueryTree::recordAt(Node& node, Node& child, const XPath& here, const char* start,
                            std::uint32_t length) {
    switch (matchChild(here, node, child)) {
        case MatchResult::Full:
            if (child.entry == nullptr) giveEntry(child);
            if (!limited(child.entry->matches.size(), child.maxCount)) {
                XmlMatchEntry& entry = *child.entry;
                entry.matches.push_back({start, length});
                if (!child.children.empty()) {
                    if (entry.groups.size() < entry.matches.size()) {
                        entry.groups.emplace_back(child.children.size());
                    }
                    child.entry = nullptr;
                }
                forgetEntries(child);
                return true;
            }
            if (!child.children.empty()) {
                // Beyond the limit: what the children find in the next match must not
                // land in the group of the last recorded one.
                child.entry = nullptr;
                forgetEntries(child);
            }
            return false;
        case MatchResult::Below:
            return recordBelow(child, here, start, length);
        case MatchResult::None:
            break;
    }
    return false;
}

bool XmlQueryTree::mayNameInside(const XPath& here, const Node*& namer) const {
    // The query that names a place inside the parent agrees with all of the parent's
    // steps, and mostly names one inside here too: only the last step is new.
    if (namer != nullptr && !here.isEmpty() && namesInside(*namer, here, here.size() - 1, namer)) {
        return true;
    }
    for (const Node& child : root_.children) {
        if (namesInside(child, here, 0, namer)) return true;
    }
    namer = nullptr;
    return false;
}

bool XmlQueryTree::namesInside(const Node& node, const XPath& here, std::size_t from,
                               const Node*& namer) {
    if (!node.gapped) {
        const XPath& pattern = *node.pattern;
        const std::size_t common = std::min(pattern.size(), here.size());
        const bool numbered = !node.stepIds.empty();
        for (std::size_t i = from; i < common; ++i) {
            const XPathStep& place = here[i];
            const bool same = numbered && place.nameId != 0
                                  ? place.nameId == node.stepIds[i] && pattern[i].agrees(place)
                                  : pattern[i].matches(place);
            if (!same) return false;
        }
        // A shorter pattern names a place inside only through its children, which share
        // its steps.
        if (pattern.size() <= here.size()) {
            for (const Node& child : node.children) {
                if (namesInside(child, here, pattern.size(), namer)) return true;
            }
            return false;
        }
    }
    namer = &node;
    return true;
}

void XmlQueryTree::giveEntry(Node& node) {
    // The nearest ancestor that has an entry lends its current group, every node in
    // between opens a new group, so that the k-th match of a query owns the k-th group.
    // Mostly the parent has its entry: a record's first field has given it one.
    Node& parent = *node.parent;
    XmlMatchGroup* group = nullptr;
    if (parent.entry == nullptr) {
        giveEntry(parent);
        group = &parent.entry->groups.emplace_back(parent.children.size());
    } else {
        if (parent.entry->groups.empty()) parent.entry->groups.emplace_back(parent.children.size());
        group = &parent.entry->groups.back();
    }
    node.entry = &(*group)[node.index];
    if (!node.entry->path) node.entry->path = node.pathText;
}

void XmlQueryTree::forgetEntries(Node& node) {
    for (Node& child : node.children) {
        child.entry = nullptr;
        forgetEntries(child);
    }
}

}  // namespace qern::util::xml
