/*
 * Compares a read's namespace declarations with the list kept from an earlier read and converts
 * names only once the two differ. A read calls `begin`, then `declare` for each declaration, then
 * `take`, which returns the kept map when the lists are equal and a new one otherwise. `begin`
 * also clears what a read that threw left behind.
 */
#include "util/xml/detail/XmlNamespacePrefixes.h"

#include "util/xml/detail/Transcoding.h"

#include <xercesc/util/XMLString.hpp>

#include <cstring>
#include <utility>

namespace qern::util::xml {

void XmlNamespacePrefixes::begin() {
    matchedUpTo_ = 0;
    matching_ = true;
    kept_ = true;
    declared_.clear();
    made_.clear();
}

std::size_t XmlNamespacePrefixes::declare(const XMLCh* prefix, const XMLCh* uri) {
    const std::size_t uriLength = xercesc::XMLString::stringLen(uri);
    const std::size_t prefixLength = xercesc::XMLString::stringLen(prefix);
    if (matching_) {
        // Both names with their ending 0, as the kept list writes them.
        const std::size_t added = uriLength + 1 + prefixLength + 1;
        const XMLCh* known = knownDeclared_.data() + matchedUpTo_;
        // The size is checked first, so that neither comparison runs past the list. Comparing the
        // 0 as well keeps "urn:a" from matching the start of "urn:ab".
        if (knownDeclared_.size() - matchedUpTo_ >= added &&
            std::memcmp(known, uri, (uriLength + 1) * sizeof(XMLCh)) == 0 &&
            std::memcmp(known + uriLength + 1, prefix, (prefixLength + 1) * sizeof(XMLCh)) == 0) {
            // The same names converted without fault before.
            matchedUpTo_ += added;
            return uriLength;
        }
        matching_ = false;
        declared_.assign(knownDeclared_, 0, matchedUpTo_);
        // The declarations matched so far were only compared, so `made_` needs them before the
        // differing one.
        convertUpTo(matchedUpTo_);
    }
    if (kept_) {
        declared_.append(uri, uriLength).push_back(0);
        declared_.append(prefix, prefixLength).push_back(0);
        if (declared_.size() > kKeptUnits) {
            kept_ = false;
            declared_.clear();
        }
    }
    made_[toNarrowString(uri, true)] = toNarrowString(prefix, true);
    return uriLength;
}

std::shared_ptr<const XmlPrefixMap> XmlNamespacePrefixes::take() {
    if (matching_) {
        if (matchedUpTo_ == knownDeclared_.size()) return known_;
        // Fewer declarations than the kept read made, which all converted before.
        declared_.assign(knownDeclared_, 0, matchedUpTo_);
        convertUpTo(matchedUpTo_);
    }
    auto made = made_.empty() ? nullptr : std::make_shared<const XmlPrefixMap>(std::move(made_));
    made_.clear();
    if (kept_) {
        known_ = made;
        knownDeclared_.swap(declared_);
    } else {
        // List and map go together: an empty list beside the old map would hand that map to a next
        // read without declarations.
        known_.reset();
        knownDeclared_.clear();
    }
    declared_.clear();
    matchedUpTo_ = 0;
    matching_ = true;
    return made;
}

void XmlNamespacePrefixes::convertUpTo(std::size_t end) {
    // Names in `declared_` end in a 0, so that they can be handed on as they lie.
    for (std::size_t at = 0; at < end;) {
        const XMLCh* uri = declared_.data() + at;
        const XMLCh* prefix = uri + xercesc::XMLString::stringLen(uri) + 1;
        made_[toNarrowString(uri, true)] = toNarrowString(prefix, true);
        // URI "u" with prefix "p" takes four units: from 0, the prefix lies at 2 and the next URI
        // at 4.
        at = static_cast<std::size_t>(prefix - declared_.data()) +
             xercesc::XMLString::stringLen(prefix) + 1;
    }
}

}  // namespace qern::util::xml
