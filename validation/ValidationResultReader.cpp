#include "validation/ValidationResultReader.h"

#include "util/xml/XmlQuery.h"
#include "util/xml/XmlReadResult.h"
#include "util/xml/XmlReader.h"
#include "validation/ValidationDocument.h"
#include "validation/XmlError.h"

#include <array>
#include <cstdint>

namespace pelu2 {

namespace {

using qern::util::xml::XmlQuery;
using qern::util::xml::XmlReadResult;

using FieldHandles = std::array<std::int32_t, validationFields.size()>;

// A record query with one child per field, none of them limited.
XmlQuery recordQuery(const char* element, bool hint, FieldHandles& handles) {
    XmlQuery record(std::string("/") + validationRootElement + "[1]/" + element, -1);
    for (std::size_t k = 0; k < validationFields.size(); ++k) {
        handles[k] = record.add(XmlQuery(
            hint ? validationFields[k].hintElement : validationFields[k].errorElement, -1));
    }
    return record;
}

void appendRecords(const XmlReadResult& result, std::int32_t handle, const FieldHandles& fields,
                   std::vector<ValidationMessage>& messages) {
    messages.reserve(messages.size() + result.count(handle));
    for (const auto& record : result.subResults(handle)) {
        ValidationMessage message;
        for (std::size_t k = 0; k < validationFields.size(); ++k) {
            message.*validationFields[k].member = record.value(fields[k]);
        }
        messages.push_back(std::move(message));
    }
}

}  // namespace

ValidationResult readValidationResult(const std::string& text) {
    ValidationResult validation;
    if (text.empty()) return validation;

    FieldHandles errorFields{};
    FieldHandles hintFields{};
    XmlQuery root;
    const auto errors = root.add(recordQuery(validationErrorElement, false, errorFields));
    const auto hints = root.add(recordQuery(validationHintElement, true, hintFields));

    const auto result = qern::util::xml::readXml(text, root, "", nullptr, "ISO-8859-15");
    if (result.hasError()) throw XmlError("Fehler beim Einlesen des XML-Dokuments");

    appendRecords(result, errors, errorFields, validation.errors);
    appendRecords(result, hints, hintFields, validation.hints);
    return validation;
}

}  // namespace pelu2
