#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace qern::util::xml {

/// A byte span of the read text: an element's content between its tags, or an
/// attribute's value between its quotes, as written.
struct XmlFragment {
    const char* start = nullptr;
    std::uint32_t length = 0;
};

/// The matches of one entry in document order. Most entries have a single match, which
/// is kept in place rather than on the heap.
class XmlFragments {
public:
    XmlFragments() = default;
    XmlFragments(const XmlFragments& other)
        : firstStart_(other.firstStart_),
          firstLength_(other.firstLength_),
          size_(other.size_),
          more_(other.more_ ? std::make_unique<std::vector<XmlFragment>>(*other.more_) : nullptr) {}
    XmlFragments(XmlFragments&&) noexcept = default;
    XmlFragments& operator=(const XmlFragments& other) {
        if (this != &other) *this = XmlFragments(other);
        return *this;
    }
    XmlFragments& operator=(XmlFragments&&) noexcept = default;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    XmlFragment front() const { return {firstStart_, firstLength_}; }
    XmlFragment operator[](std::size_t index) const {
        return index == 0 ? front() : (*more_)[index - 1];
    }
    void push_back(const XmlFragment& fragment) {
        if (size_ == 0) {
            firstStart_ = fragment.start;
            firstLength_ = fragment.length;
        } else {
            if (!more_) more_ = std::make_unique<std::vector<XmlFragment>>();
            more_->push_back(fragment);
        }
        ++size_;
    }
    std::vector<XmlFragment> toVector() const {
        std::vector<XmlFragment> all;
        if (size_ == 0) return all;
        all.reserve(size_);
        all.push_back(front());
        if (more_) all.insert(all.end(), more_->begin(), more_->end());
        return all;
    }

private:
    // A record's group holds an entry per field, most with one match: the first is kept in
    // place, with the count beside it, and the others behind one pointer.
    const char* firstStart_ = nullptr;
    std::uint32_t firstLength_ = 0;
    std::uint32_t size_ = 0;
    std::unique_ptr<std::vector<XmlFragment>> more_;
};

struct XmlMatchEntry;

/// One entry per child query, at the child's handle.
using XmlMatchGroup = std::vector<XmlMatchEntry>;

/// The groups of an entry, one per match of a query with children. Most entries are a
/// record's fields and have none, so the groups are kept behind one pointer and an entry
/// takes 40 bytes. A read of 100,000 records keeps one per field of every record, reads
/// them back for the values and again to free them: with the groups in place (56 bytes)
/// it ran some 8% slower.
class XmlMatchGroups {
public:
    XmlMatchGroups() = default;
    XmlMatchGroups(const XmlMatchGroups&) = delete;
    XmlMatchGroups(XmlMatchGroups&&) noexcept = default;
    XmlMatchGroups& operator=(const XmlMatchGroups&) = delete;
    XmlMatchGroups& operator=(XmlMatchGroups&&) noexcept = default;
    ~XmlMatchGroups();

    bool empty() const { return !groups_ || groups_->empty(); }
    std::size_t size() const { return groups_ ? groups_->size() : 0; }
    XmlMatchGroup& operator[](std::size_t index) { return (*groups_)[index]; }
    const XmlMatchGroup& operator[](std::size_t index) const { return (*groups_)[index]; }
    XmlMatchGroup& front() { return (*groups_)[0]; }
    const XmlMatchGroup& front() const { return (*groups_)[0]; }
    XmlMatchGroup& back() { return groups_->back(); }
    /// A new last group of `entries` empty entries.
    XmlMatchGroup& emplace_back(std::size_t entries);
    void clear() {
        if (groups_) groups_->clear();
    }

private:
    std::unique_ptr<std::vector<XmlMatchGroup>> groups_;
};

/// What a read recorded for one query within one group: its path text (absent while the
/// query has no match; owned by the read's `XmlMatches`), its matches in document order
/// and, for a query with children, one group per match.
struct XmlMatchEntry {
    const std::string* path = nullptr;
    XmlFragments matches;
    XmlMatchGroups groups;
};

inline XmlMatchGroups::~XmlMatchGroups() = default;

inline XmlMatchGroup& XmlMatchGroups::emplace_back(std::size_t entries) {
    if (!groups_) groups_ = std::make_unique<std::vector<XmlMatchGroup>>();
    return groups_->emplace_back(entries);
}

/// The general entities a document declares in its internal subset, written in the
/// document's encoding so that a fragment that refers to them is parsed with them.
struct XmlDeclaredEntities {
    std::uint32_t unitWidth = 1;  ///< bytes per code unit of the markup: 1, or 2 for UTF-16
    bool bigEndian = false;
    /// "<!DOCTYPE r [" and "]>".
    std::string open;
    std::string close;
    /// The name as the document's bytes write it, to its declaration; the first
    /// declaration of a name binds.
    std::unordered_map<std::string, std::string> declarations;
};

/// Everything a read recorded: the top-level entries and the path texts of its queries,
/// which the entries share.
struct XmlMatches {
    XmlMatchGroup entries;
    std::vector<std::shared_ptr<const std::string>> paths;
    /// Namespace URI to the prefix last declared for it; null when the read saw no
    /// declaration. Reads with the same declarations share one.
    std::shared_ptr<const std::map<std::string, std::string>> prefixes;
    /// Null when the document declares no entity.
    std::shared_ptr<const XmlDeclaredEntities> entities;
};

}  // namespace qern::util::xml
