#pragma once

#include <memory>
#include <string>

namespace qern::tools {

/// How a conversion of text from one encoding to another ended.
enum class Conversion {
    Done,
    UnknownEncoding,  ///< the parser knows no transcoder for one of the two names
    NotInSource,      ///< the text is not valid in the encoding it is said to be in
    NotInTarget,      ///< a character has no bytes in the target encoding
};

/// Converts text from one encoding to another, both named as the parser knows them
/// ("UTF-8", "ISO-8859-15", "UTF-16LE", ...). Making one costs far more than a conversion,
/// so a read makes one for all its values. Initialises the XML platform on first use.
class TextConverter {
public:
    TextConverter(const std::string& from, const std::string& to);
    ~TextConverter();
    TextConverter(const TextConverter&) = delete;
    TextConverter& operator=(const TextConverter&) = delete;

    /// `text` into `out`, which is left empty unless the conversion is Done.
    Conversion convert(const std::string& text, std::string& out) const;

private:
    struct Transcoders;
    std::unique_ptr<Transcoders> transcoders_;
};

/// A one-off conversion with a TextConverter of its own.
Conversion convertText(const std::string& text, const std::string& from, const std::string& to,
                       std::string& out);

}  // namespace qern::tools
