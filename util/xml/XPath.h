#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qern::util::xml {

/// One step of a path: an element with an optional position, an attribute, or a gap.
struct XPathStep {
    static constexpr std::int32_t kElement = 0;
    static constexpr std::int32_t kAttribute = 1;
    static constexpr std::int32_t kGap = 2;
    static constexpr std::int32_t kAnyPosition = -1;

    std::string name;                      ///< local name; empty for a gap
    std::int32_t position = kAnyPosition;  ///< 1-based among same-named siblings, -1 = any
    std::int32_t kind = kElement;          ///< kElement, kAttribute or kGap
    /// For a step of the place where the reader stands: the number its reader state gave
    /// the name, which only equal names share there; 0 for a step of a pattern.
    std::uint32_t nameId = 0;

    /// Whether this step of a pattern names the concrete step `place`, neither of them a
    /// gap: the same kind and name, at the same position unless either allows any. Every
    /// matcher of paths compares steps by this rule.
    bool matches(const XPathStep& place) const { return agrees(place) && name == place.name; }
    /// `matches` for a place whose name is known to be this step's.
    bool agrees(const XPathStep& place) const {
        const bool positionsAgree = position == kAnyPosition || place.position == kAnyPosition ||
                                    position == place.position;
        return positionsAgree && kind == place.kind;
    }

    bool operator==(const XPathStep& other) const {
        return name == other.name && position == other.position && kind == other.kind;
    }
};

enum class MatchResult { None = 0, Below = 1, Full = 2 };

/// A parsed path expression, anchored at the document's root element, or the concrete
/// path of the place where the reader stands. The empty path is the document itself.
class XPath {
public:
    XPath() = default;
    /// Parses a path text such as "/A[1]//B/@id". A position that is not an optionally
    /// signed 32-bit decimal throws `boost::bad_lexical_cast`; nothing else is rejected.
    explicit XPath(const std::string& text);

    bool isEmpty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    const XPathStep& operator[](std::size_t index) const { return steps_[index]; }

    /// This path's steps followed by those of `child`.
    XPath concat(const XPath& child) const;

    /// Matches this path as a pattern against the concrete path `concrete`: `Full` when
    /// it names that place, `Below` when the place lies inside something it names.
    MatchResult match(const XPath& concrete) const;
    bool matchesExactly(const XPath& concrete) const;
    /// `match` for a concrete path whose first `from` steps are known to match this path's
    /// first `from` steps one for one; those are not compared again.
    MatchResult matchFrom(const XPath& concrete, std::size_t from) const {
        return matchFrom(concrete, from, from);
    }
    /// Whether the path holds a gap ("//").
    bool hasGap() const;

    /// Appends or removes the last step. Removed steps keep their storage, so a reader
    /// that pushes and pops per element does not allocate once the depth has been seen.
    void push(const std::string& name, std::int32_t position, std::int32_t kind);
    void push(const char* name, std::size_t nameLength, std::int32_t position, std::int32_t kind);
    void pop() {
        if (size_ > 0) --size_;
    }
    /// Appends a step for the caller to fill in; it holds whatever an earlier step left
    /// there, so that its name can be written into the storage it already has. Inline, as
    /// `pop`: the reader takes one of each per element.
    XPathStep& pushStep() {
        if (size_ == steps_.size()) steps_.emplace_back();
        return steps_[size_++];
    }
    /// Removes every step, keeping their storage.
    void clear() { size_ = 0; }

    bool operator==(const XPath& other) const;
    bool operator!=(const XPath& other) const { return !(*this == other); }

private:
    MatchResult matchFrom(const XPath& concrete, std::size_t i, std::size_t j) const;
    MatchResult matchGaps(const XPath& concrete, std::size_t i, std::size_t j) const;

    std::vector<XPathStep> steps_;
    std::size_t size_ = 0;
};

}  // namespace qern::util::xml
