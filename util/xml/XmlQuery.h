#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qern::util::xml {

/// One node of a read's query tree: a path whose matches a read records, at most
/// `maxCount` of them (-1: no limit). A query with children also groups, per match, what
/// its children find inside it; a child's path is relative to its parent's.
class XmlQuery {
public:
    /// The root query ("/", no limit), to which callers add their queries.
    XmlQuery();
    XmlQuery(std::string path, std::int32_t maxCount);

    /// Appends a copy of `child` and returns its handle, the 0-based index among the
    /// children. Add a query's own children before adding it to its parent.
    std::int32_t add(const XmlQuery& child);
    /// The same, taking over a query made for the call.
    std::int32_t add(XmlQuery&& child);

    const std::string& path() const { return path_; }
    std::int32_t maxCount() const { return maxCount_; }
    const std::vector<XmlQuery>& children() const { return children_; }

private:
    std::vector<XmlQuery> children_;
    std::string path_;
    std::int32_t maxCount_;
};

}  // namespace qern::util::xml
