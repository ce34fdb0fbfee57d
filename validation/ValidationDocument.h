#pragma once

// The host part of the namespace name is a build setting (the maker's domain); writer and
// reader of the document must agree on it, so it is spelled out here only.
#ifndef QERN_NAMESPACE_HOST
#error "QERN_NAMESPACE_HOST must be defined by the build (host part of the namespace name)"
#endif

namespace pelu2 {

/// The default namespace of every element of a validation-result document.
inline constexpr char validationNamespace[] =
    "http://" QERN_NAMESPACE_HOST "/QernXML/1.0/QernBearbeiteVorgang";

/// The element names of the document; the field elements are in `validationFields`.
inline constexpr char validationRootElement[] = "QernBearbeiteVorgang";
inline constexpr char validationErrorElement[] = "FehlerRegelpruefung";
inline constexpr char validationHintElement[] = "Hinweis";
inline constexpr char validationSuccessElement[] = "Erfolg";

}  // namespace pelu2
