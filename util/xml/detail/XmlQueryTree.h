#pragma once

#include "util/xml/PathMatcher.h"
#include "util/xml/XPath.h"
#include "util/xml/XmlMatch.h"
#include "util/xml/XmlQuery.h"
#include "util/xml/detail/XmlNameTable.h"

#include <xercesc/util/XercesDefs.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qern::util::xml {

/// A read's queries, compiled: every path joined to its parent's and parsed, with what
/// the read has recorded for each. It knows which places a query names and when every
/// query has what it asked for.
class XmlQueryTree {
public:
    struct Node;

    /// Parses every path of `root`'s tree; a bad position throws `boost::bad_lexical_cast`.
    /// The patterns that need it are added to `matcher`, which follows the current path,
    /// whose steps carry the numbers `names` gives their names.
    XmlQueryTree(const XmlQuery& root, PathMatcher& matcher, XmlNameTable& names);
    XmlQueryTree(const XmlQueryTree&) = delete;
    XmlQueryTree& operator=(const XmlQueryTree&) = delete;

    /// Whether the tree was compiled from queries equal to `root`'s, path text for path
    /// text and limit for limit.
    bool compiledFrom(const XmlQuery& root) const;
    /// Makes the tree as good as new for another read: forgets what was recorded and adds
    /// its patterns to the matcher, which has been cleared, as compiling them did.
    void restart();

    /// Records `length` bytes at `start` for every query whose path names the place `here`,
    /// within its limit; false when none took it.
    bool record(const XPath& here, const char* start, std::uint32_t length) {
        return recordBelow(root_, here, start, length);
    }
    /// The path that `record` is given has just taken a step, its `depth`-th: the matches
    /// remembered for the steps from there on no longer hold.
    void stepped(std::size_t depth) {
        // Only a query with children has results that are worth keeping, and a read of
        // single values allocates nothing for them.
        if (!grouped_) return;
        if (depth > stamps_.size()) stamps_.resize(depth, 0);
        stamps_[depth - 1] = ++lastStamp_;
    }
    /// Whether every query has all it may take, so that the rest of the document can add
    /// nothing. A query is complete once it has as many matches as it may take. One
    /// without a limit never is, and neither is one with children: its matches are counted
    /// as they end, after those of its children, and what the children find goes into a
    /// group per match, so that such a read goes on to the end of the document. A query
    /// whose path is empty stands for the document and takes nothing itself: it is
    /// complete when its children are.
    bool complete() const { return completable_ && childrenComplete(root_); }
    /// False when some query can never be complete, so that the read goes on to the end.
    bool completable() const { return completable_; }

    /// Whether some query may name a place inside the element at `here`: a child, one of
    /// their attributes or anything deeper. Where none may, the reader passes over the
    /// element's content. `namer` comes as the query that names a place inside the
    /// parent, or null, and goes as the one that names a place inside `here`.
    bool mayNameInside(const XPath& here, const Node*& namer) const;
    /// Whether some query may name a child at `depth` (the root element's is 0) whose name
    /// has the number `nameId`, or a place inside such a child, judged by the child's step
    /// alone. Where none may, the reader passes over the child although queries name places
    /// beside it: a header's fields that lie beside the ones asked for.
    bool mayNameChild(std::size_t depth, std::uint32_t nameId) const {
        if (gapped_ || depth >= 64) return true;
        return nameId < stepDepths_.size() && (stepDepths_[nameId] >> depth & 1u) != 0;
    }
    /// Whether a query gives a position to a step at `index` of its path, where siblings
    /// of one name can differ.
    bool positionedAt(std::size_t index) const {
        return index >= 64 || (positioned_ >> index & 1u) != 0;
    }

    /// Whether some query may take an attribute at all, and one named `localName`.
    bool wantsAttributes() const { return attributesWanted_; }
    bool mayTakeAttribute(const XMLCh* localName) const;

    /// What was recorded so far; no entries when nothing matched. The paths stay shared
    /// with the tree.
    XmlMatches takeMatches();

    /// A compiled query; outside the tree, only a handle for `mayNameInside`.
    struct Node {
        /// Shared with every read that has a query of the same path.
        std::shared_ptr<const XPath> pattern;
        const std::string* pathText = nullptr;
        std::int32_t maxCount = -1;
        std::vector<Node> children;
        Node* parent = nullptr;
        std::size_t index = 0;
        XmlMatchEntry* entry = nullptr;
        /// The handle of a pattern that the matcher follows: one with gaps, or a long one.
        std::size_t matcherHandle = 0;
        /// Where a child without gaps is first compared with the current path: after this
        /// node's steps, which a path that lies below this node's pattern has matched one
        /// for one, unless the pattern holds a gap.
        std::size_t childrenFrom = 0;
        /// The step of this node's pattern that follows its parent's `childrenFrom`, when
        /// it names an element or attribute: most nodes are told apart by it alone.
        const XPathStep* leadStep = nullptr;
        /// The number of the lead step's name, and of each step's name of a pattern that is
        /// compared step by step.
        std::uint32_t leadId = 0;
        std::vector<std::uint32_t> stepIds;
        /// What a pattern without gaps gave against a longer path, which depends only on the
        /// path's first steps: it holds while the step at the pattern's length keeps its
        /// stamp. Most ends lie below a record whose match was worked out at its first
        /// field.
        std::uint64_t knownStamp = 0;
        /// The pattern's length where it has no gaps and some steps, so that what it gave
        /// is kept; never reached by a path otherwise.
        std::size_t stampedSize = static_cast<std::size_t>(-1);
        MatchResult known = MatchResult::None;
        bool gapped = false;
        /// For a node of many children: per number of a lead step's name, one more than
        /// the place in `ledChildren` of the children that a step of that name may match,
        /// in order, and 0 for a name that no lead step has; and the children without a
        /// lead step, which any may. The rest cannot match and are not looked at. Indexed
        /// by the number rather than hashed, since a hash divides.
        bool indexed = false;
        std::vector<std::uint32_t> leadLists;
        std::vector<std::vector<std::size_t>> ledChildren;
        std::vector<std::size_t> unledChildren;
    };

private:
    void buildNode(Node& node, const XmlQuery& query, const XPath& parentPattern);
    void linkNodes(Node& node);
    void followPatterns(Node& node);
    static void restartNode(Node& node);
    MatchResult matchChild(const XPath& here, const Node& node, Node& child);
    MatchResult compareChild(const XPath& here, const Node& node, const Node& child) const;
    /// Numbers the names of the patterns' steps anew, after the name table has.
    void numberNames();
    void nameLeads(Node& node);
    void noteStepDepths(const Node& node);
    static void indexChildren(Node& node);
    bool recordBelow(Node& node, const XPath& here, const char* start, std::uint32_t length);
    bool recordAt(Node& node, Node& child, const XPath& here, const char* start,
                  std::uint32_t length);
    void giveEntry(Node& node);
    static void forgetEntries(Node& node);
    static bool childrenComplete(const Node& node);
    /// Whether `node` or a query below it names a place inside `here`, whose first `from`
    /// steps agree with the node's; `namer` gets the one that does.
    static bool namesInside(const Node& node, const XPath& here, std::size_t from,
                            const Node*& namer);

    PathMatcher& matcher_;
    XmlNameTable& names_;
    /// The generation of `names_` that gave the numbers of the lead steps.
    std::uint64_t namesGeneration_ = 0;
    /// A copy of the queries the tree was compiled from.
    XmlQuery source_;
    Node root_;
    XmlMatchEntry rootEntry_;
    std::vector<std::shared_ptr<const std::string>> paths_;
    /// False when some query can never be complete.
    bool completable_ = true;
    bool attributesWanted_ = false;
    /// The attribute names that a query's last step names, and whether some query's path
    /// ends in a gap: only such a query can take an attribute.
    std::vector<std::string> attributeNames_;
    bool anyAttribute_ = false;
    /// Whether some query's path holds a gap, which may name an element at any depth.
    bool gapped_ = false;
    /// Per number of a name, a bit for each depth below 64 where an element step of some
    /// query's path has that name; empty when a path holds a gap.
    std::vector<std::uint64_t> stepDepths_;
    /// Per step of the path, a stamp that is new whenever the step is taken anew, so that
    /// equal stamps mean equal steps up to there; 0 where it is not known.
    std::vector<std::uint64_t> stamps_;
    std::uint64_t lastStamp_ = 0;
    /// Some query below the root has children.
    bool grouped_ = false;
    /// A bit per step index below 64 where some query's path gives a position.
    std::uint64_t positioned_ = 0;
};

}  // namespace qern::util::xml
