#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qern::util::xml {

/// A byte span of the read text: an element's content between its tags, or an
/// attribute's value between its quotes, as written.
struct XmlFragment {
    const char* start = nullptr;
    std::uint32_t length = 0;
};

struct XmlMatchEntry;

/// One entry per child query, at the child's handle.
using XmlMatchGroup = std::vector<XmlMatchEntry>;

/// What a read recorded for one query within one group: its path text (absent while the
/// query has no match), its matches in document order and, for a query with children,
/// one group per match.
struct XmlMatchEntry {
    std::shared_ptr<const std::string> path;
    std::vector<XmlFragment> matches;
    std::vector<XmlMatchGroup> groups;
};

}  // namespace qern::util::xml
