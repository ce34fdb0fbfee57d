#pragma once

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
    // place, with the count beside it, and the others behind one pointer, so that an entry
    // takes 56 bytes rather than 80 in a read of many records.
    const char* firstStart_ = nullptr;
    std::uint32_t firstLength_ = 0;
    std::uint32_t size_ = 0;
    std::unique_ptr<std::vector<XmlFragment>> more_;
};

struct XmlMatchEntry;

/// One entry per child query, at the child's handle.
using XmlMatchGroup = std::vector<XmlMatchEntry>;

/// What a read recorded for one query within one group: its path text (absent while the
/// query has no match; owned by the read's `XmlMatches`), its matches in document order
/// and, for a query with children, one group per match.
struct XmlMatchEntry {
    const std::string* path = nullptr;
    XmlFragments matches;
    std::vector<XmlMatchGroup> groups;
};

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
