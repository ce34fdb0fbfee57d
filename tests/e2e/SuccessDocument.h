#pragma once

#include <string>

namespace qern::plugin2::host {

/// The validation-result document that every prepared transfer hands back, spelled out
/// from the build setting rather than taken from the writer.
inline const std::string successDocument =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\r\n"
    "<QernBearbeiteVorgang xmlns=\"http://" QERN_NAMESPACE_HOST
    "/QernXML/1.0/QernBearbeiteVorgang\">\r\n"
    "\t<Erfolg/>\r\n"
    "</QernBearbeiteVorgang>";

}  // namespace qern::plugin2::host
