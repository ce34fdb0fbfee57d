/*
 * Builds the tree of paths for a read; children are held by value and only appended, so handles
 * stay valid, but later changes to a copied query don't reach the tree.
 */
#include "util/xml/XmlQuery.h"

#include <utility>

namespace qern::util::xml {

XmlQuery::XmlQuery() : path_("/"), maxCount_(-1) {}

XmlQuery::XmlQuery(std::string path, std::int32_t maxCount)
    : path_(std::move(path)), maxCount_(maxCount) {}

std::int32_t XmlQuery::add(const XmlQuery& child) {
    children_.push_back(child);
    return static_cast<std::int32_t>(children_.size() - 1);
}

std::int32_t XmlQuery::add(XmlQuery&& child) {
    children_.push_back(std::move(child));
    return static_cast<std::int32_t>(children_.size() - 1);
}

}  // namespace qern::util::xml
