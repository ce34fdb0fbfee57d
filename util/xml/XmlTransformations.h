#pragma once

#include "util/xml/XmlErrors.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qern::util::xml {

/// Computes the new content of a transformed element from its old content, both raw text
/// as written in the document, in its own encoding (the result is written unescaped). A
/// function is called on the thread of the read that uses it: one shared by reads on
/// several threads must be safe to call from them at once.
class ITransformationFunction {
public:
    virtual ~ITransformationFunction() = default;
    virtual std::string transform(const std::string& value) = 0;
};

/// Gives the same text whatever the old content.
class StaticTransformationFunction : public ITransformationFunction {
public:
    explicit StaticTransformationFunction(std::string value) : value_(std::move(value)) {}
    std::string transform(const std::string&) override { return value_; }

private:
    std::string value_;
};

/// The transformations of one read: per path, the function that rewrites the content of
/// every element at that path.
class XmlTransformations {
public:
    struct Entry {
        std::string path;
        ITransformationFunction* function;
    };

    /// A fixed new content, owned by the table. Returns the entry's 0-based index.
    std::int32_t add(const std::string& path, const std::string& value);
    /// A caller's function, which must outlive the table's use.
    std::int32_t add(const std::string& path, ITransformationFunction& function);

    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
    std::vector<std::unique_ptr<ITransformationFunction>> owned_;
};

/// `text` with `value` as the content of every element at `path`; `value` is written as it
/// is, so it must be markup in the document's own encoding. Transformations may run on
/// several threads at once. A read error throws
/// `XmlTransformError` "Fehler beim Transformieren der XML-Daten (XPath: ...".
std::string transformXml(const char* text, std::uint32_t length, const std::string& path,
                         const std::string& value);
std::string transformXml(const std::string& text, const std::string& path,
                         const std::string& value);

}  // namespace qern::util::xml
