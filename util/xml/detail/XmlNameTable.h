#pragma once

#include <xercesc/util/XercesDefs.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qern::util::xml {

/// The local names a reader state has met, each with a number that only equal names
/// share, so that the reader compares and hashes names as numbers. Converting every
/// element's name from the parser's units cost a long read more than finding its tags.
/// Names mostly come in the order they came in the last time, a header's in every
/// document, a record's fields in every record: a name is first tried as the one that
/// followed the last name the last time. Otherwise, the parser mostly hands the text of a
/// name it has handed before at the same address, within a document: the name is looked up
/// by its address, and taken from there only while the text there is still that name's.
/// Either way the text is compared with the name's units, so that a wrong guess or an
/// address whose text has changed costs a lookup by the text and nothing else.
class XmlNameTable {
public:
    /// The number of the 0-terminated parser name `units`, converted as
    /// `assignNarrowString` converts it, which throws for a name that ISO-8859-15 can't
    /// represent.
    std::uint32_t idOf(const XMLCh* units) {
        // The name that followed the last one the last time comes first: it mostly follows
        // again, and trying it reads no slot of the addresses, which a short read finds out
        // of the cache.
        if (last_ != 0) {
            const std::uint32_t guess = names_[last_ - 1].next;
            if (guess != 0 && holds(units, names_[guess - 1].units)) {
                last_ = guess;
                return guess;
            }
        }
        const Seen& seen = seen_[slotOf(units)];
        const std::uint32_t id = seen.units == units && holds(units, names_[seen.id - 1].units)
                                     ? seen.id
                                     : lookUp(units);
        if (last_ != 0) names_[last_ - 1].next = id;
        last_ = id;
        return id;
    }
    /// Throws as `idOf` does for a name that ISO-8859-15 can't represent, and gives it no
    /// number: for the names of elements that the reader passes over.
    void check(const XMLCh* units) {
        for (const XMLCh* unit = units; *unit != 0; ++unit) {
            if (*unit > 127) {
                convert(units);
                return;
            }
        }
    }
    /// The number of `name`, which gets one if it has none yet.
    std::uint32_t idOf(const std::string& name);
    const std::string& name(std::uint32_t id) const { return names_[id - 1].text; }

    /// Starts the numbers anew once the table holds many names, between documents: a
    /// number given before may then stand for another name. True when it did.
    bool clearIfFull();
    /// Grows by one whenever the numbers start anew.
    std::uint64_t generation() const { return generation_; }

private:
    struct Seen {
        const XMLCh* units = nullptr;
        std::uint32_t id = 0;
    };
    struct Name {
        std::string text;
        /// The parser's units of a name of plain ASCII; empty for any other.
        std::basic_string<XMLCh> units;
        std::uint32_t hash;
        /// The number of the name the parser handed after this one the last time, 0 for
        /// none.
        std::uint32_t next = 0;
    };
    // A slot per value of the mixed address's top byte.
    static constexpr std::size_t kSlots = 256;
    static constexpr std::size_t kLimit = 4096;

    // The heap's addresses are aligned and lie near each other: their bits are mixed.
    static std::size_t slotOf(const XMLCh* units) {
        const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(units));
        return static_cast<std::size_t>((address * 0x9E3779B97F4A7C15u) >> 56);
    }
    // Only names of plain ASCII are remembered by address. A text that differs from the
    // name stops at its first other unit, which can be its end but never lies beyond: a
    // unit is read only once those before it agreed. Four at a time, since the check is
    // made for every element.
    static bool holds(const XMLCh* units, const std::basic_string<XMLCh>& name) {
        const XMLCh* known = name.data();
        const std::size_t size = name.size();
        std::size_t i = 0;
        for (; i + 4 <= size; i += 4) {
            if (units[i] != known[i] || units[i + 1] != known[i + 1] ||
                units[i + 2] != known[i + 2] || units[i + 3] != known[i + 3]) {
                return false;
            }
        }
        for (; i < size; ++i) {
            if (units[i] != known[i]) return false;
        }
        return units[size] == 0;
    }
    std::uint32_t lookUp(const XMLCh* units);
    void convert(const XMLCh* units);
    /// The bucket of the name of `hash` that `same` accepts, or the empty one where it
    /// would go.
    template <typename Same>
    std::size_t bucketOf(std::uint32_t hash, Same same) const;
    std::uint32_t add(Name name, std::size_t bucket);

    std::array<Seen, kSlots> seen_{};
    /// Per number less one.
    std::vector<Name> names_;
    /// Open addressing over the names' hashes: a number, or 0 for an empty bucket.
    std::vector<std::uint32_t> buckets_;
    std::string scratch_;
    /// The number of the name the parser handed last.
    std::uint32_t last_ = 0;
    std::uint64_t generation_ = 0;
};

}  // namespace qern::util::xml
