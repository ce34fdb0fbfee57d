#pragma once

#include "util/xml/XmlErrors.h"
#include "util/xml/XmlQuery.h"
#include "util/xml/XmlReadResult.h"
#include "util/xml/XmlReaderStateHolder.h"
#include "util/xml/XmlTransformations.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qern::util::xml {

/// Reads `text` (`length` bytes, not necessarily NUL-terminated) in one forward pass and
/// records the spans of the places that `root`'s queries name; the result points into
/// `text`, which the caller keeps alive while it uses the result.
///
/// - `stopPath`: the read ends at the start of the first element at this path (empty:
///   no such stop). The read also ends as soon as every query, all of them limited and
///   without children, has its matches.
/// - `state`: a holder whose parse a later read on the same text continues; null for a
///   one-off read.
/// - `expectedEncoding`: the bytes are decoded in it whatever the document declares, and
///   a declaration that names another one gives an error result of kind 1; empty: the
///   document's own declaration decides. Either way, an encoding that does not write the
///   markup as ASCII bytes or as UTF-16 (UTF-32, EBCDIC) gives an error result of kind 1
///   before the root element.
///
/// Values come back as ISO-8859-15 text; with an expected encoding, in the encoding the
/// document declares (`XmlReadResult::valueEncoding`).
///
/// Reads may run on several threads at once; a state holder and a result belong to the
/// thread that read them (see `XmlReadResult`).
///
/// Parse failures come back as error results (kinds 1 to 3, see `XmlReadResult`); a
/// parse error keeps the matches recorded before it. A path with a bad position throws
/// `boost::bad_lexical_cast` before the read; running out of memory throws
/// `BadAllocation`; a name outside ISO-8859-15 throws `XmlTranscodingError`.
XmlReadResult readXml(const char* text, std::uint32_t length, const XmlQuery& root,
                      const std::string& stopPath = std::string(),
                      XmlReaderStateHolder* state = nullptr,
                      const std::string& expectedEncoding = std::string());

/// `readXml` over `text`. Offsets are 32 bits wide: a text of more than 4 GiB - 1 bytes is
/// read as its first 4 GiB - 1 (where the header that the services read lies), never as a
/// length that wrapped around.
XmlReadResult readXml(std::string_view text, const XmlQuery& root,
                      const std::string& stopPath = std::string(),
                      XmlReaderStateHolder* state = nullptr,
                      const std::string& expectedEncoding = std::string());

/// How many bytes of a text of `size` bytes the forms over a string read.
std::uint32_t readableLength(std::size_t size);

/// The same read, also writing `text` to `output` with the content of every element that
/// a transformation names replaced by what its function gives. `output` is appended to;
/// a read that fails part-way leaves what was written until then.
XmlReadResult readXml(const char* text, std::uint32_t length, const XmlQuery& root,
                      const XmlTransformations& transformations, std::string& output,
                      const std::string& stopPath = std::string(),
                      XmlReaderStateHolder* state = nullptr,
                      const std::string& expectedEncoding = std::string());

/// The resolved text of the first match of `path` as ISO-8859-15 text, "" if there is none.
/// Throws `XmlValueReadError` "Fehler beim Lesen der XML-Daten (XPath: ..." when the read
/// fails before the first match; a failure after it does not matter.
std::string readXmlValue(const char* text, std::uint32_t length, const std::string& path);
std::string readXmlValue(const std::string& text, const std::string& path);

/// As `readXmlValue`, but the raw text of the first match as written.
std::string readXmlFragment(const char* text, std::uint32_t length, const std::string& path);
std::string readXmlFragment(const std::string& text, const std::string& path);

}  // namespace qern::util::xml
