#pragma once

#include <xercesc/util/XercesDefs.hpp>

#include <string>

namespace qern::util::xml {

/// The parser's report of a failure in the words of our messages, numbers in decimal and its
/// message quoted. The parser quotes what it found, which may be a character that the text
/// can't carry: the message is converted leniently, so that the report is always made.

/// "Code: CODE Nachricht: "MESSAGE"".
std::string codeAndMessage(int code, const XMLCh* message);

/// "Zeile LINE Spalte COLUMN. Nachricht: "MESSAGE"".
std::string placeAndMessage(XMLFileLoc line, XMLFileLoc column, const XMLCh* message);

}  // namespace qern::util::xml
