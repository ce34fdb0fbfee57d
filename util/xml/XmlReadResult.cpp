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

XmlReadResult::XmlReadResult()
    : storage_(std::make_shared<XmlMatches>()),
      entries_(&storage_->entries),
      prefixes_(storage_->prefixes.get()) {}

XmlReadResult::XmlReadResult(XmlMatches matches,
                             std::shared_ptr<const XmlValueTranscoder> transcoder,
                             std::shared_ptr<const std::map<std::string, std::string>> prefixes,
                             bool encodingDeclared)
    : storage_(stored(std::move(matches), std::move(prefixes))),
      entries_(&storage_->entries),
      transcoder_(std::move(transcoder)),
      prefixes_(storage_->prefixes.get()),
      encodingDeclared_(encodingDeclared) {}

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

std::int32_t XmlReadResult::indexOf(const std::string& path) const {
    for (std::size_t i = 0; i < entries_->size(); ++i) {
        const auto& text = (*entries_)[i].path;
        if (text && *text == path) return static_cast<std::int32_t>(i);
    }
    return -1;
}

const XmlMatchEntry* XmlReadResult::entry(std::int32_t handle) const {
    if (handle < 0 || static_cast<std::size_t>(handle) >= entries_->size()) return nullptr;
    return &(*entries_)[static_cast<std::size_t>(handle)];
}

bool XmlReadResult::found(std::int32_t handle) const {
    const XmlMatchEntry* e = entry(handle);
    return e != nullptr && !e->matches.empty();
}

std::size_t XmlReadResult::count(std::int32_t handle) const {
    const XmlMatchEntry* e = entry(handle);
    return e == nullptr ? 0 : e->matches.size();
}

std::string XmlReadResult::resolve(const XmlMatchEntry& e, const XmlFragment& fragment) const {
    if (!transcoder_) throw XmlNoValueTranscoderError(errorText_);
    static const std::string none;
    return resolveXmlFragment(e.path ? *e.path : none, fragment.start, fragment.length,
                              *transcoder_, storage_->entities.get());
}

std::string XmlReadResult::value(std::int32_t handle) const {
    const XmlMatchEntry* e = entry(handle);
    if (e == nullptr || e->matches.empty()) return std::string();
    return resolve(*e, e->matches.front());
}

std::vector<std::string> XmlReadResult::values(std::int32_t handle) const {
    std::vector<std::string> resolved;
    const XmlMatchEntry* e = entry(handle);
    if (e == nullptr) return resolved;
    resolved.reserve(e->matches.size());
    for (std::size_t i = 0; i < e->matches.size(); ++i)
        resolved.push_back(resolve(*e, e->matches[i]));
    return resolved;
}

bool XmlReadResult::fragment(std::int32_t handle, const char*& start, std::uint32_t& length) const {
    const XmlMatchEntry* e = entry(handle);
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
    // A query with a limit still opens a group for child matches inside its matches beyond
    // the limit; those groups belong to no recorded match.
    const std::size_t count = std::min(e->groups.size(), e->matches.size());
    groups.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        groups.push_back(XmlReadResult(*this, e->groups[i]));
    return groups;
}

XmlReadResult XmlReadResult::subResult(std::int32_t handle) const {
    const XmlMatchEntry* e = entry(handle);
    if (e == nullptr || e->groups.empty() || e->matches.empty()) {
        return error(ErrorKind::NoResults, "No results", encodingDeclared_);
    }
    return XmlReadResult(*this, e->groups.front());
}

std::string XmlReadResult::prefixFor(const std::string& uri) const {
    if (!prefixes_) return std::string();
    const auto it = prefixes_->find(uri);
    return it == prefixes_->end() ? std::string() : it->second;
}

}  // namespace qern::util::xml
