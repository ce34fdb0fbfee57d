/*
 * Answers the schema questions with fixed values and leaves the output text untouched. Only
 * isReady depends on anything else: it asks the companion, which must therefore not be null.
 */
#include "plugin/SchemaResolverService.h"

namespace qern::datenbereitstellung {

SchemaResolverService::~SchemaResolverService() = default;

bool SchemaResolverService::isReady() {
    return companion_->isReady();
}

bool SchemaResolverService::hasSchema(const std::string&) {
    return false;
}

bool SchemaResolverService::hasSchemaFor(const std::string&) {
    return false;
}

bool SchemaResolverService::resolveSchema(std::string, const std::string&, const std::string&,
                                          std::string&) {
    return false;
}

std::string SchemaResolverService::schemaInfo() {
    return "-";
}

std::string SchemaResolverService::schemaMessage() {
    // The byte 0xFC is the u-umlaut in ISO-8859-15, so this text is not valid UTF-8.
    return "Es liegen keine Schemadaten f\xFCr diese DatenartVersion vor.";
}

}  // namespace qern::datenbereitstellung
