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
    // A document may hold many thousands of records: their values go straight into the
    // messages, without a result per record. A value that can't be resolved fails the
    // whole read, so a message left half filled is never seen.
    const std::size_t count = result.groupCount(handle);
    messages.reserve(messages.size() + count);
    for (std::size_t i = 0; i < count; ++i) {
        const XmlReadResult::Group record = result.group(handle, i);
        ValidationMessage& message = messages.emplace_back();
        for (std::size_t k = 0; k < validationFields.size(); ++k) {
            record.value(fields[k], message.*validationFields[k].member);
        }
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
