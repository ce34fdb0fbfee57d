#pragma once

#include "util/xml/XmlErrors.h"
#include "util/xml/XmlMatch.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qern::util::xml {

class XmlReadResultFactory;
class XmlValueTranscoder;

/// The outcome of one read, or one group of a query with children: the matches recorded
/// per query (at the handles `XmlQuery::add` returned on that level), the read's error
/// state and the namespace prefixes seen. Matches point into the read text, which the
/// caller keeps alive while it uses the result. Cheap to copy: copies share the matches.
///
/// Values are resolved with the transcoders of the thread that read: the results of one
/// thread share them, so a result, and every copy of it, resolves its values on that thread
/// (or while that thread makes no use of the layer). Results of different threads never
/// share anything but their paths, which nobody changes.
///
/// Values come back as ISO-8859-15 text; a read with an expected encoding gives them in
/// the encoding the document declares (see `valueEncoding`).
class XmlReadResult {
public:
    /// Why a read failed. The numbers are the ones the tools print; convert with a cast
    /// where a number is wanted.
    enum class ErrorKind : std::int32_t {
        NoError = 0,
        /// Declared encoding differs, no value transcoder, or an encoding in which the
        /// reader can't locate the markup (UTF-32, EBCDIC).
        WrongEncoding = 1,
        XmlException = 2,
        ParseError = 3,
        NoResults = 5,  ///< `subResult` of a query without groups
    };

    /// An empty result without error.
    XmlReadResult();

    bool hasError() const { return errorKind_ != ErrorKind::NoError; }
    std::string errorText() const { return errorText_; }
    ErrorKind errorKind() const { return errorKind_; }
    bool encodingDeclared() const { return encodingDeclared_; }

    /// The encoding in which `value` and `values` give their texts: ISO-8859-15, or, for a
    /// read with an expected encoding, the name that the document's declaration gives, as
    /// written (ISO-8859-15 when it names none). Empty for a result that resolves no value
    /// (an error result without matches, or one whose read made no value transcoder).
    std::string valueEncoding() const;
    /// The encoding the parser decoded the document in, in which the recorded spans are
    /// written ("UTF-8", "UTF-16LE", "ISO-8859-15", ...); empty where `valueEncoding` is.
    std::string documentEncoding() const;

    /// The handle of the first query whose registered path text equals `path` byte for
    /// byte and that has matched; -1 otherwise.
    std::int32_t indexOf(const std::string& path) const;

    bool found(std::int32_t handle) const;
    std::size_t count(std::int32_t handle) const;
    /// The resolved text of the first match, "" if none, in `valueEncoding`. A fragment that
    /// can't be resolved throws `XmlValueError` "Fehler beim Aufl\xF6sen der XML-Daten ...";
    /// a result whose read made no value transcoder throws `XmlNoValueTranscoderError`.
    std::string value(std::int32_t handle) const;
    /// `value` written into `out`, for callers that read many values into strings of their
    /// own; `out` is in no particular state when it throws.
    void value(std::int32_t handle, std::string& out) const;
    std::vector<std::string> values(std::int32_t handle) const;
    /// The raw span of the first match; false if none.
    bool fragment(std::int32_t handle, const char*& start, std::uint32_t& length) const;
    std::vector<XmlFragment> fragments(std::int32_t handle) const;
    /// One result per match of a query with children, in document order, answering with
    /// the children's handles.
    std::vector<XmlReadResult> subResults(std::int32_t handle) const;
    /// The first of `subResults`, or an error result of kind 5, "No results".
    XmlReadResult subResult(std::int32_t handle) const;
    /// One of `subResults` read without a result of its own, for documents of many
    /// records. It points into the result it came from, which must outlive it.
    class Group {
    public:
        /// `value(child, out)` of the sub-result.
        void value(std::int32_t child, std::string& out) const;

    private:
        friend class XmlReadResult;
        Group(const XmlReadResult& result, const XmlMatchGroup* entries)
            : result_(&result), entries_(entries) {}

        const XmlReadResult* result_;
        /// Null for a group that holds no values.
        const XmlMatchGroup* entries_;
    };
    /// The number of `subResults`.
    std::size_t groupCount(std::int32_t handle) const;
    /// The `index`-th of `subResults` as a `Group`; one from `groupCount` on holds no values.
    Group group(std::int32_t handle, std::size_t index) const;

    bool found(const std::string& path) const { return found(indexOf(path)); }
    std::size_t count(const std::string& path) const { return count(indexOf(path)); }
    std::string value(const std::string& path) const { return value(indexOf(path)); }
    std::vector<std::string> values(const std::string& path) const { return values(indexOf(path)); }
    bool fragment(const std::string& path, const char*& start, std::uint32_t& length) const {
        return fragment(indexOf(path), start, length);
    }
    std::vector<XmlFragment> fragments(const std::string& path) const {
        return fragments(indexOf(path));
    }
    std::vector<XmlReadResult> subResults(const std::string& path) const {
        return subResults(indexOf(path));
    }
    XmlReadResult subResult(const std::string& path) const { return subResult(indexOf(path)); }

    /// The prefix last declared for the namespace `uri`, "" if none.
    std::string prefixFor(const std::string& uri) const;

private:
    // The reader makes results and marks them failed through `XmlReadResultFactory`.
    friend class XmlReadResultFactory;

    XmlReadResult(XmlMatches matches, std::shared_ptr<const XmlValueTranscoder> transcoder,
                  std::shared_ptr<const std::map<std::string, std::string>> prefixes,
                  bool encodingDeclared);
    /// An error result without matches.
    static XmlReadResult error(ErrorKind kind, const std::string& text, bool encodingDeclared);
    /// Marks this result as failed, keeping what it holds.
    void setError(ErrorKind kind, const std::string& text);

    /// The result of one group of `parent`'s read.
    XmlReadResult(const XmlReadResult& parent, const XmlMatchGroup& group);

    static const XmlMatchEntry* entryIn(const XmlMatchGroup& entries, std::int32_t handle);
    const XmlMatchEntry* entry(std::int32_t handle) const { return entryIn(*entries_, handle); }
    /// The value of the first match of `entry`, or "", as a result whose error text is
    /// `errorText` resolves it.
    void firstValue(const XmlMatchEntry* entry, const std::string& errorText,
                    std::string& out) const;
    void resolve(const XmlMatchEntry& entry, const XmlFragment& fragment,
                 const std::string& errorText, std::string& out) const;

    std::shared_ptr<const XmlMatches> storage_;
    const XmlMatchGroup* entries_ = nullptr;
    std::string errorText_;
    ErrorKind errorKind_ = ErrorKind::NoError;
    std::shared_ptr<const XmlValueTranscoder> transcoder_;
    /// In the storage of the read; null in groups and where the read saw no declaration.
    const std::map<std::string, std::string>* prefixes_ = nullptr;
    bool encodingDeclared_ = false;
};

}  // namespace qern::util::xml
