/*
 * Holds what a stream writer must remember between calls: names already written and the prefixes
 * of namespaces. `NameList` packs names into one string with their start offsets and serves both
 * as a stack and as a set to search. `NamespaceBindings` looks up a prefix by URI, with the
 * default namespace going first.
 */
#include "util/xml/detail/XmlWriterBookkeeping.h"

#include "util/xml/XmlStreamWriter.h"

namespace qern::util::xml::detail {

void NameList::push(std::string_view prefix, std::string_view localName) {
    // The offset is taken before the name is appended: pushing "p:a" and then "bc" gives the text
    // "p:abc" with starts 0 and 3.
    starts_.push_back(names_.size());
    if (!prefix.empty()) names_.append(prefix).append(1, ':');
    names_.append(localName);
}

void NameList::pop() {
    // The last name reaches to the end of the text, so cutting at its start removes just that one;
    // the list must not be empty.
    names_.resize(starts_.back());
    starts_.pop_back();
}

void NameList::clear() {
    names_.clear();
    starts_.clear();
}

// Names are short and tags have few attributes: a look at each is the quickest.
bool NameList::contains(std::string_view prefix, std::string_view localName) const {
    const std::size_t length =
        prefix.empty() ? localName.size() : prefix.size() + 1 + localName.size();
    for (std::size_t i = 0; i < starts_.size(); ++i) {
        const std::size_t end = i + 1 < starts_.size() ? starts_[i + 1] : names_.size();
        // Equal length also guarantees that the index and `substr` calls below stay inside
        // `stored`.
        if (end - starts_[i] != length) continue;
        const std::string_view stored = std::string_view(names_).substr(starts_[i], length);
        if (prefix.empty()
                ? stored == localName
                : stored.substr(0, prefix.size()) == prefix && stored[prefix.size()] == ':' &&
                      stored.substr(prefix.size() + 1) == localName) {
            return true;
        }
    }
    return false;
}

void NamespaceBindings::setPrefix(std::string_view prefix, std::string_view uri) {
    const auto found = prefixes_.find(uri);
    if (found != prefixes_.end()) {
        found->second.assign(prefix);
    } else {
        prefixes_.emplace(std::string(uri), std::string(prefix));
    }
}

void throwNamespaceNotFound() {
    throw XmlStreamWriterException("Namensraum nicht gefunden");
}

std::optional<std::string_view> NamespaceBindings::findPrefix(std::string_view uri) const {
    if (uri == default_) return std::string_view();
    const auto found = prefixes_.find(uri);
    // `setPrefix` stores an empty prefix like any other, which in effect withdraws the earlier one
    // for that URI.
    if (found == prefixes_.end() || found->second.empty()) return std::nullopt;
    return std::string_view(found->second);
}

std::string_view NamespaceBindings::prefixOf(std::string_view uri) const {
    const std::optional<std::string_view> prefix = findPrefix(uri);
    if (!prefix) throwNamespaceNotFound();
    return *prefix;
}

}  // namespace qern::util::xml::detail
