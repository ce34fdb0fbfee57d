#pragma once

#include "validation/ValidationResult.h"

#include <string>

namespace pelu2 {

/// The errors and hints of a validation-result document, each list in document order;
/// `telenummer` and `ordnungsbegriff` stay empty. An empty text gives an empty result.
/// Throws `XmlError` ("Fehler beim Einlesen des XML-Dokuments") when the text can't be
/// read, and passes on the `std::runtime_error` of a value that can't be resolved.
ValidationResult readValidationResult(const std::string& text);

}  // namespace pelu2
