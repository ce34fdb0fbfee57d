#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace pelu2 {

/// One rule-check error or hint: nine texts in ISO-8859-15, each empty when it has no value.
struct ValidationMessage {
    std::string nutzdatenticket;
    std::string feldidentifikator;
    std::string mehrfachzeilenindex;
    std::string lfdNrVordruck;
    std::string untersachbereich;
    std::string privateKennnummer;
    std::string regelName;
    /// Written as `FachlicheFehlerId` in an error, `FachlicheHinweisId` in a hint.
    std::string fachlicheId;
    std::string text;
};

/// The outcome of a processing run: errors and hints in the order they were produced or
/// read, and the identifiers that a success element may carry.
struct ValidationResult {
    std::vector<ValidationMessage> errors;
    std::vector<ValidationMessage> hints;
    std::string telenummer;
    std::string ordnungsbegriff;
};

/// A field of `ValidationMessage` with its element names in an error and in a hint record.
struct ValidationField {
    std::string ValidationMessage::*member;
    const char* errorElement;
    const char* hintElement;
};

/// The nine fields in document order with their element names; every record follows it.
inline constexpr std::array<ValidationField, 9> validationFields = {{
    {&ValidationMessage::nutzdatenticket, "Nutzdatenticket", "Nutzdatenticket"},
    {&ValidationMessage::feldidentifikator, "Feldidentifikator", "Feldidentifikator"},
    {&ValidationMessage::mehrfachzeilenindex, "Mehrfachzeilenindex", "Mehrfachzeilenindex"},
    {&ValidationMessage::lfdNrVordruck, "LfdNrVordruck", "LfdNrVordruck"},
    {&ValidationMessage::untersachbereich, "Untersachbereich", "Untersachbereich"},
    {&ValidationMessage::privateKennnummer, "PrivateKennnummer", "PrivateKennnummer"},
    {&ValidationMessage::regelName, "RegelName", "RegelName"},
    {&ValidationMessage::fachlicheId, "FachlicheFehlerId", "FachlicheHinweisId"},
    {&ValidationMessage::text, "Text", "Text"},
}};

inline bool operator==(const ValidationMessage& a, const ValidationMessage& b) {
    return std::all_of(
        validationFields.begin(), validationFields.end(),
        [&](const ValidationField& field) { return a.*field.member == b.*field.member; });
}

inline bool operator!=(const ValidationMessage& a, const ValidationMessage& b) {
    return !(a == b);
}

inline bool operator==(const ValidationResult& a, const ValidationResult& b) {
    return a.errors == b.errors && a.hints == b.hints && a.telenummer == b.telenummer &&
           a.ordnungsbegriff == b.ordnungsbegriff;
}

inline bool operator!=(const ValidationResult& a, const ValidationResult& b) {
    return !(a == b);
}

}  // namespace pelu2
