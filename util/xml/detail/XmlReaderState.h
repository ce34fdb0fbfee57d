#pragma once

#include "util/xml/PathMatcher.h"
#include "util/xml/XPath.h"
#include "util/xml/XmlReaderStateHolder.h"
#include "util/xml/detail/MemoryInputSource.h"
#include "util/xml/detail/ParserSecurity.h"
#include "util/xml/detail/TrackingMemoryManager.h"
#include "util/xml/detail/XmlNameTable.h"
#include "util/xml/detail/XmlNamespacePrefixes.h"
#include "util/xml/detail/XmlQueryTree.h"
#include "util/xml/detail/XmlSpanLocator.h"

#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/util/TransService.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qern::util::xml {

/// The bytes a document began with, up to the end of its declaration, with the expected
/// encoding of its read, and whether its markup could be followed.
struct FollowableStart {
    std::string start;
    std::string expected;
    bool followable = false;
};

/// What a read leaves behind so that a later read on the same text can continue the
/// parse where it stopped. Belongs to the reader; callers hold it through
/// `XmlReaderStateHolder`.
class XmlReaderState {
public:
    XmlReaderState();
    ~XmlReaderState();
    XmlReaderState(const XmlReaderState&) = delete;
    XmlReaderState& operator=(const XmlReaderState&) = delete;

    /// The position of an element among the preceding siblings of the same name, counting
    /// itself, for a child of the innermost open element.
    /// The name is the number `names` gave it.
    std::int32_t countSibling(std::uint32_t nameId);
    // Inline, since every element takes one of each.
    void openElement() { levels_.push_back(Level{used_, buckets_.size(), 0, {}}); }
    void closeElement() {
        if (levels_.size() <= 1) return;
        const Level& closed = levels_.back();
        used_ = closed.counters;
        // Only the closing level's own index can lie beyond where it began.
        if (closed.bucketCount != 0) buckets_.resize(closed.buckets);
        levels_.pop_back();
    }

    /// What a read has found out about the content of an open element, or the document's at
    /// the top: whether some query of the read may name a place in it, and the query that
    /// does.
    enum class Content : std::uint8_t { Unknown, Named, Unnamed };
    /// An open element's note, and that of its last child that was worked out, with the
    /// number of the child's name (0 for none): siblings of one name mostly share it. Small,
    /// since every element pushes one.
    struct ElementNotes {
        const XmlQueryTree::Node* namer = nullptr;
        const XmlQueryTree::Node* childNamer = nullptr;
        std::uint32_t childNameId = 0;
        Content content = Content::Unknown;
        Content childContent = Content::Unknown;
    };
    /// The innermost open element's notes, and its parent's; null at the document.
    ElementNotes& notes() { return levels_.back().notes; }
    ElementNotes* parentNotes() {
        return levels_.size() < 2 ? nullptr : &levels_[levels_.size() - 2].notes;
    }
    /// Forgets them for every open level, for a read with other queries.
    void forgetNotes() {
        for (Level& level : levels_)
            level.notes = ElementNotes{};
    }

    /// Lets the reader release the input of a parse that an error has broken off; the
    /// reader stays usable for another parse on this state, but the state is not recycled.
    void releaseInput();
    /// Makes the state of a finished read as good as new for the next one-off read,
    /// keeping its SAX2 reader and the storage that its stacks have grown. False when
    /// the reader could not be reset, when an error broke its parse off, or when it has
    /// kept too many namespace names or holds much more memory than when it was made; the
    /// state must not be used again then.
    bool recycle();
    /// A namespace declaration with a name of `length` units reached the reader.
    void noteNamespace(std::size_t length) { namespaceLoad_ += kNamespaceCost + 2 * length; }

    /// Everything that the SAX2 reader and the input source allocate; it outlives both, and
    /// what the reader leaves behind goes with the state.
    TrackingMemoryManager memory;
    std::unique_ptr<xercesc::SAX2XMLReader> reader;
    /// Whether the reader counts the source offsets of what it reads.
    bool offsetsCounted = true;
    /// How the last document began, and whether its markup could be followed; a recycled
    /// state keeps it.
    FollowableStart start;
    /// What the reader held in `memory` when it was made.
    std::size_t readerBytes = 0;
    /// A first read has begun the parse; later reads continue it.
    bool started = false;
    xercesc::XMLPScanToken token;
    /// Kept when the state is recycled, for the next read's bytes.
    std::unique_ptr<MemoryInputSource> source;
    EntityDeclarationGuard entityGuard;
    const xercesc::Locator* locator = nullptr;

    /// The places in the document's bytes, with its open elements.
    XmlSpanLocator spans;
    XPath currentPath;
    /// The name the output transcoder of values is made for: the declared encoding of a read
    /// with an expected encoding, "ISO-8859-15" otherwise. Empty until a first read.
    std::string encodingName;
    /// The encoding the parser decoded the document with; fragments are parsed in it.
    std::string sourceEncoding;
    /// Decodes names in the tag text that are not plain ASCII; made on first need.
    std::unique_ptr<xercesc::XMLTranscoder> nameTranscoder;
    bool moreToCome = true;
    /// The storage of each read's path matcher: a read sets it up anew, with its own
    /// patterns, but a read of a small header then allocates nothing for it.
    PathMatcher matcher;
    /// The namespace declarations of the current read, with the map of an earlier one that
    /// kept the same; a recycled state keeps them.
    XmlNamespacePrefixes prefixes;
    /// The names the reader has met, with their numbers; they outlive the documents, and a
    /// recycled state starts them anew once they are many.
    XmlNameTable names;
    /// The queries of the last read, compiled; the next read with the same queries takes
    /// them over instead of compiling its own. A recycled state keeps them.
    std::unique_ptr<XmlQueryTree> queries;

private:
    // The reader keeps every namespace name it has seen, for as long as it lives, at about
    // this many bytes each besides the name; a reader that has kept a mebibyte's worth
    // is not used again.
    static constexpr std::size_t kNamespaceCost = 256;
    static constexpr std::size_t kNamespaceLoadLimit = std::size_t{1024} * 1024;
    std::size_t namespaceLoad_ = 0;
    // A reader holds some 36 KiB when made and 24 KiB more once it has read a payload. One
    // that holds far more has grown its buffers for a huge document, or kept what it lost
    // track of, and is not worth keeping.
    static constexpr std::size_t kReaderGrowthLimit = std::size_t{256} * 1024;
    // Xerces does not give back on its error paths everything that it had built for the
    // document (content models of a faulty declaration, for one): a state whose parse an
    // error broke off is destroyed, and its memory manager frees what was lost.
    bool brokenOff_ = false;

    struct SiblingCounter {
        std::uint32_t nameId = 0;
        std::int32_t count = 0;
    };
    struct Level {
        std::size_t counters = 0;
        /// Where the level's index of its counters begins in `buckets_`, and its size; a
        /// level with few names has none and is searched one name after the other.
        std::size_t buckets = 0;
        std::size_t bucketCount = 0;
        ElementNotes notes;
    };

    void index(Level& level, std::size_t bucketCount);
    void insert(const Level& level, std::size_t counter);

    // The counters of all open levels in one array, so that no map is made per element;
    // levels_ holds where each level begins, used_ how many counters are live. Only the
    // innermost level gets new names, so the indexes too stack up level by level.
    std::vector<SiblingCounter> counters_;
    std::size_t used_ = 0;
    std::vector<Level> levels_;
    std::vector<std::uint32_t> buckets_;
};

}  // namespace qern::util::xml
