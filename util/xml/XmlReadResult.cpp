/*
 * Gives access to what a read recorded, by the handles of its queries. The matches lie in one
 * block that a result shares with its sub-results and copies; `entries_` points to the group in
 * that block which the result shows. Values are not kept: each request finds the entry, takes its
 * fragment and resolves the bytes of the read text anew, so that text must still exist then. An
 * unknown handle counts as a query without matches, not as an error.
 */
#include "util/xml/XmlReadResult.h"

#include "util/xml/XmlErrors.h"
#include "util/xml/detail/FragmentResolution.h"
#include "util/xml/detail/XmlValueTranscoder.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace qern::util::xml {

namespace {

// What a read recorded, with its prefixes, in the one block that its results share.
std::shared_ptr<const XmlMatches> stored(
    XmlMatches matches, std::shared_ptr<const std::map<std::string, std::string>> prefixes) {
    matches.prefixes = std::move(prefixes);
    return std::make_shared<const XmlMatches>(std::move(matches));
}

}  // namespace

// Starts with an empty block rather than none, so that `entries_` can be followed without a test
// and each handle is simply out of range.
XmlReadResult::XmlReadResult()
    : storage_(std::make_shared<XmlMatches>()),
      entries_(&storage_->entries),
      prefixes_(storage_->prefixes.get()) {}

// `entries_` and `prefixes_` point into the block that `storage_` owns, so `storage_` has to be
// initialised before them.
XmlReadResult::XmlReadResult(XmlMatches matches,
                             std::shared_ptr<const XmlValueTranscoder> transcoder,
                             std::shared_ptr<const std::map<std::string, std::string>> prefixes,
                             bool encodingDeclared)
    : storage_(stored(std::move(matches), std::move(prefixes))),
      entries_(&storage_->entries),
      transcoder_(std::move(transcoder)),
      prefixes_(storage_->prefixes.get()),
      encodingDeclared_(encodingDeclared) {}

// Copies no matches: `group` must lie inside the parent's block, which the shared `storage_` keeps
// alive even after the parent is gone. The parent's error and prefixes are not taken over.
XmlReadResult::XmlReadResult(const XmlReadResult& parent, const XmlMatchGroup& group)
    : storage_(parent.storage_),
      entries_(&group),
      transcoder_(parent.transcoder_),
      encodingDeclared_(parent.encodingDeclared_) {}

XmlReadResult XmlReadResult::error(ErrorKind kind, const std::string& text, bool encodingDeclared) {
    XmlReadResult result;
    result.setError(kind, text);
    result.encodingDeclared_ = encodingDeclared;
    return result;
}

// Leaves the recorded matches in place, so a result can carry an error and still answer for what
// was found.
void XmlReadResult::setError(ErrorKind kind, const std::string& text) {
    errorKind_ = kind;
    errorText_ = text;
}

std::string XmlReadResult::valueEncoding() const {
    return transcoder_ ? transcoder_->outputEncoding() : std::string();
}

std::string XmlReadResult::documentEncoding() const {
    return transcoder_ ? transcoder_->sourceEncoding() : std::string();
}

// A query without a match has no path text here, so it gives -1 just like an unknown path. If
// several entries have the same path, the first one wins.
std::int32_t XmlReadResult::indexOf(const std::string& path) const {
    for (std::size_t i = 0; i < entries_->size(); ++i) {
        const auto& text = (*entries_)[i].path;
        if (text && *text == path) return static_cast<std::int32_t>(i);
    }
    return -1;
}

// The sign is tested before the cast, which would turn -1, the answer of `indexOf` for an unknown
// path, into a huge index.
const XmlMatchEntry* XmlReadResult::entryIn(const XmlMatchGroup& entries, std::int32_t handle) {
    if (handle < 0 || static_cast<std::size_t>(handle) >= entries.size()) return nullptr;
    return &entries[static_cast<std::size_t>(handle)];
}

bool XmlReadResult::found(std::int32_t handle) const {
    const XmlMatchEntry* e = entry(handle);
    return e != nullptr && !e->matches.empty();
}

std::size_t XmlReadResult::count(std::int32_t handle) const {
    const XmlMatchEntry* e = entry(handle);
    return e == nullptr ? 0 : e->matches.size();
}

void XmlReadResult::resolve(const XmlMatchEntry& e, const XmlFragment& fragment,
                            const std::string& errorText, std::string& out) const {
    // Reached only when there is a match to resolve; asking for the value of a query without one
    // doesn't throw, even if there is no transcoder.
    if (!transcoder_) throw XmlNoValueTranscoderError(errorText);
    static const std::string none;
    resolveXmlFragmentInto(e.path ? *e.path : none, fragment.start, fragment.length, *transcoder_,
                           storage_->entities.get(), out);
}

void XmlReadResult::firstValue(const XmlMatchEntry* e, const std::string& errorText,
                               std::string& out) const {
    if (e == nullptr || e->matches.empty()) {
        // Callers may reuse one string for many values; without this it would still show the
        // previous one.
        out.clear();
    } else {
        resolve(*e, e->matches.front(), errorText, out);
    }
}

std::string XmlReadResult::value(std::int32_t handle) const {
    std::string resolved;
    value(handle, resolved);
    return resolved;
}

void XmlReadResult::value(std::int32_t handle, std::string& out) const {
    firstValue(entry(handle), errorText_, out);
}

std::vector<std::string> XmlReadResult::values(std::int32_t handle) const {
    std::vector<std::string> resolved;
    const XmlMatchEntry* e = entry(handle);
    if (e == nullptr) return resolved;
    resolved.reserve(e->matches.size());
    // A fragment that can't be resolved ends the whole call with an exception, so the values
    // before it are lost to the caller too.
    for (std::size_t i = 0; i < e->matches.size(); ++i)
        resolve(*e, e->matches[i], errorText_, resolved.emplace_back());
    return resolved;
}

bool XmlReadResult::fragment(std::int32_t handle, const char*& start, std::uint32_t& length) const {
    const XmlMatchEntry* e = entry(handle);
    // On false, `start` and `length` keep what the caller had in them.
    if (e == nullptr || e->matches.empty()) return false;
    start = e->matches.front().start;
    length = e->matches.front().length;
    return true;
}

std::vector<XmlFragment> XmlReadResult::fragments(std::int32_t handle) const {
    const XmlMatchEntry* e = entry(handle);
    return e == nullptr ? std::vector<XmlFragment>() : e->matches.toVector();
}

std::vector<XmlReadResult> XmlReadResult::subResults(std::int32_t handle) const {
    std::vector<XmlReadResult> groups;
    const XmlMatchEntry* e = entry(handle);
    if (e == nullptr) return groups;
    const std::size_t count = groupCount(handle);
    groups.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        groups.push_back(XmlReadResult(*this, e->groups[i]));
    return groups;
}

XmlReadResult XmlReadResult::subResult(std::int32_t handle) const {
    const XmlMatchEntry* e = entry(handle);
    // Groups alone are not enough: a query with limit 0 records no match but can still have opened
    // a group.
    if (e == nullptr || e->groups.empty() || e->matches.empty()) {
        return error(ErrorKind::NoResults, "No results", encodingDeclared_);
    }
    return XmlReadResult(*this, e->groups.front());
}

// With a limit of 3 and child matches inside five elements there are 5 groups and 3 matches, so 3
// count. A query without children has no groups and gives 0.
std::size_t XmlReadResult::groupCount(std::int32_t handle) const {
    const XmlMatchEntry* e = entry(handle);
    // A query with a limit still opens a group for child matches inside its matches beyond
    // the limit; those groups belong to no recorded match.
    return e == nullptr ? 0 : std::min(e->groups.size(), e->matches.size());
}

XmlReadResult::Group XmlReadResult::group(std::int32_t handle, std::size_t index) const {
    // Also covers an unknown handle, whose count is 0, so `entry(handle)` can't be null in the
    // next line.
    if (index >= groupCount(handle)) return Group(*this, nullptr);
    return Group(*this, &entry(handle)->groups[index]);
}

void XmlReadResult::Group::value(std::int32_t child, std::string& out) const {
    // A group's result carries no error text of its own.
    static const std::string noErrorText;
    // A group that doesn't exist has null entries and gives an empty value, as does a child
    // without a match.
    result_->firstValue(entries_ == nullptr ? nullptr : entryIn(*entries_, child), noErrorText,
                        out);
}

// Empty when the URI is unknown or this result has no prefixes.
std::string XmlReadResult::prefixFor(const std::string& uri) const {
    if (!prefixes_) return std::string();
    const auto it = prefixes_->find(uri);
    return it == prefixes_->end() ? std::string() : it->second;
}

}  // namespace qern::util::xml
