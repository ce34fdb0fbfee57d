#include "util/xml/detail/XmlNameTable.h"

#include "util/xml/detail/Transcoding.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace qern::util::xml {

namespace {

// FNV-1a over the bytes of a name, which for plain ASCII are its units.
constexpr std::uint32_t kHashStart = 2166136261u;
constexpr std::uint32_t kHashFactor = 16777619u;

std::uint32_t hashStep(std::uint32_t hash, std::uint32_t unit) {
    return (hash ^ unit) * kHashFactor;
}

}  // namespace

template <typename Same>
std::size_t XmlNameTable::bucketOf(std::uint32_t hash, Same same) const {
    const std::size_t mask = buckets_.size() - 1;
    for (std::size_t bucket = hash & mask;; bucket = (bucket + 1) & mask) {
        const std::uint32_t id = buckets_[bucket];
        if (id == 0 || (names_[id - 1].hash == hash && same(names_[id - 1]))) return bucket;
    }
}

std::uint32_t XmlNameTable::idOf(const std::string& name) {
    std::uint32_t hash = kHashStart;
    for (const char c : name)
        hash = hashStep(hash, static_cast<unsigned char>(c));
    if (buckets_.empty()) buckets_.assign(64, 0);
    const std::size_t bucket =
        bucketOf(hash, [&](const Name& known) { return known.text == name; });
    if (buckets_[bucket] != 0) return buckets_[bucket];
    std::basic_string<XMLCh> units;
    if (std::all_of(name.begin(), name.end(), [](char c) { return c >= 0; }))
        units.assign(name.begin(), name.end());
    return add(Name{name, std::move(units), hash}, bucket);
}

std::uint32_t XmlNameTable::lookUp(const XMLCh* units) {
    std::uint32_t hash = kHashStart;
    XMLCh all = 0;
    std::size_t length = 0;
    for (; units[length] != 0; ++length) {
        all |= units[length];
        hash = hashStep(hash, units[length]);
    }
    if (all > 127) {
        // Beyond ASCII the units are not the bytes: the name is converted and looked up by
        // its bytes, and not remembered by address.
        assignNarrowString(units, scratch_);
        return idOf(scratch_);
    }
    if (buckets_.empty()) buckets_.assign(64, 0);
    // Both hold `length` units here, so that they are compared as bytes.
    const std::size_t bucket = bucketOf(hash, [&](const Name& known) {
        return known.units.size() == length &&
               std::memcmp(known.units.data(), units, length * sizeof(XMLCh)) == 0;
    });
    std::uint32_t id = buckets_[bucket];
    if (id == 0) {
        id = add(
            Name{std::string(units, units + length), std::basic_string<XMLCh>(units, length), hash},
            bucket);
    }
    seen_[slotOf(units)] = Seen{units, id};
    return id;
}

void XmlNameTable::convert(const XMLCh* units) {
    assignNarrowString(units, scratch_);
}

std::uint32_t XmlNameTable::add(Name name, std::size_t bucket) {
    names_.push_back(std::move(name));
    const auto id = static_cast<std::uint32_t>(names_.size());
    buckets_[bucket] = id;
    // At most half full, so that a search ends soon at an empty bucket.
    if (2 * names_.size() > buckets_.size()) {
        buckets_.assign(2 * buckets_.size(), 0);
        const std::size_t mask = buckets_.size() - 1;
        for (std::uint32_t each = 1; each <= names_.size(); ++each) {
            std::size_t at = names_[each - 1].hash & mask;
            while (buckets_[at] != 0)
                at = (at + 1) & mask;
            buckets_[at] = each;
        }
    }
    return id;
}

bool XmlNameTable::clearIfFull() {
    if (names_.size() <= kLimit) return false;
    seen_.fill(Seen{});
    names_.clear();
    buckets_.clear();
    last_ = 0;
    ++generation_;
    return true;
}

}  // namespace qern::util::xml
