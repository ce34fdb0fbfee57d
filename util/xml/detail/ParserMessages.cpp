/*
 * Puts a parser failure into one line of German text with its numbers in decimal, for callers to
 * append to their own message.
 */
#include "util/xml/detail/ParserMessages.h"

#include "util/Lexical.h"
#include "util/xml/detail/Transcoding.h"

namespace qern::util::xml {

namespace {

std::string quoted(const XMLCh* message) {
    // Quotation marks inside the message are not escaped.
    return "\"" + toNarrowString(message, false) + "\"";
}

}  // namespace

std::string codeAndMessage(int code, const XMLCh* message) {
    return "Code: " + toString(code) + " Nachricht: " + quoted(message);
}

std::string placeAndMessage(XMLFileLoc line, XMLFileLoc column, const XMLCh* message) {
    return "Zeile " + toString(line) + " Spalte " + toString(column) +
           ". Nachricht: " + quoted(message);
}

}  // namespace qern::util::xml
