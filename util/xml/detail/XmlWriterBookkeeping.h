#pragma once

#include "util/xml/detail/XmlEscaping.h"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qern::util::xml::detail {

/// Names one after the other in one text, each as it is written into a tag ("p:name", or
/// "name" without a prefix): no string per element or attribute.
class NameList {
public:
    void push(std::string_view prefix, std::string_view localName);
    /// The last name pushed; the list must not be empty.
    std::string_view back() const { return std::string_view(names_).substr(starts_.back()); }
    void pop();
    void clear();
    std::size_t size() const { return starts_.size(); }
    bool empty() const { return starts_.empty(); }
    /// Whether it holds `prefix`:`localName`, whichever form wrote it.
    bool contains(std::string_view prefix, std::string_view localName) const;

private:
    std::string names_;
    std::vector<std::size_t> starts_;
};

/// The default namespace that a new element tag declares by itself, checked before the tag
/// is written: `uri` is empty when it declares none.
struct DefaultDeclaration {
    std::string_view uri;
    std::size_t firstEscaped = 0;
};

/// Throws `XmlStreamWriterException` "Namensraum nicht gefunden".
[[noreturn]] void throwNamespaceNotFound();

/// The namespaces a writer has been told of: the default one, whether it has been declared
/// yet, and one prefix per URI.
class NamespaceBindings {
public:
    void setDefault(std::string_view uri) { default_ = uri; }
    /// Replaces an earlier prefix of `uri`.
    void setPrefix(std::string_view prefix, std::string_view uri);
    void setDeclared(bool declared) { declared_ = declared; }
    /// Once a tag has begun: a default namespace set later is never declared, also when it
    /// was empty for this tag.
    void markDeclared() { declared_ = true; }

    /// Empty for the default namespace (which wins over a prefix set for the same URI), else
    /// the prefix set for `uri`; nothing when there is none or it is empty.
    std::optional<std::string_view> findPrefix(std::string_view uri) const;
    /// The same, but throws `XmlStreamWriterException` "Namensraum nicht gefunden" where
    /// `findPrefix` gives nothing.
    std::string_view prefixOf(std::string_view uri) const;

    /// What the next element tag declares; throws as `checkBytes` for a value that could not
    /// be written, so that the tag is refused before anything of it is.
    DefaultDeclaration nextDeclaration() const {
        if (declared_ || default_.empty()) return {};
        return {default_, checkBytes(default_, attributeBytes)};
    }

private:
    std::string default_;
    bool declared_ = false;
    std::map<std::string, std::string, std::less<>> prefixes_;
};

}  // namespace qern::util::xml::detail
