#pragma once

#include <xercesc/util/XercesDefs.hpp>

#include <cstddef>
#include <map>
#include <memory>
#include <string>

namespace qern::util::xml {

/// Namespace URI to the prefix last declared for it, as a read's result answers.
using XmlPrefixMap = std::map<std::string, std::string>;

/// The namespace declarations of one read after the other on a reader state. The documents
/// a reader sees declare the same namespaces read after read, so the map made from one read
/// is kept and handed to the next one whose declarations are the same, and their names are
/// converted only where they differ.
class XmlNamespacePrefixes {
public:
    /// Starts the declarations of a new read.
    void begin();
    /// A declaration of the read; gives the length of `uri` in units. A name outside
    /// ISO-8859-15 throws `XmlTranscodingError` as `toNarrowString` does, when the
    /// declaration is made.
    std::size_t declare(const XMLCh* prefix, const XMLCh* uri);
    /// The map of the read's declarations; null when it made none. Shared with the results
    /// of other reads, so that nobody changes it.
    std::shared_ptr<const XmlPrefixMap> take();

private:
    // Past this many units of declarations a read keeps no list of them for the next: a
    // document that declares namespaces over and over would have it grow without bound.
    static constexpr std::size_t kKeptUnits = 4096;

    void convertUpTo(std::size_t end);

    // The declarations of the read that made `known_`, and of the current read once they
    // differ from those: each URI followed by its prefix, every name ended by a 0 (which no
    // name holds).
    std::u16string knownDeclared_;
    std::u16string declared_;
    std::shared_ptr<const XmlPrefixMap> known_;
    // While the read's declarations begin those of `knownDeclared_`, how many units of it
    // they cover; once they don't, they are converted into `made_` as they come.
    std::size_t matchedUpTo_ = 0;
    bool matching_ = true;
    bool kept_ = true;
    XmlPrefixMap made_;
};

}  // namespace qern::util::xml
