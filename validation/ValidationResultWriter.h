#pragma once

#include "iface/HostObjects.h"
#include "validation/ValidationResult.h"

#include <cstddef>
#include <string>

namespace pelu2 {

/// What the host's answers make of a validation-result document.
struct ValidationDecisions {
    /// The first so many errors and hints of the result are listed.
    std::size_t errorsListed = 0;
    std::size_t hintsListed = 0;
    /// The success element carries the identifiers of the result; it has a meaning only
    /// when nothing is listed.
    bool identifiersShown = false;
};

/// Puts the host's questions about `result`, in this order: the settings object
/// (`getFactoryFuncById(1)`) and its "validieren.fehler_max" and "validieren.hinweise_max",
/// `state.errorsWanted()`, the hint policy (`getFactoryFuncById(5)`) and its
/// `hintsWanted()`, and only when nothing is to be listed `state.identifiersWanted()` and,
/// when that says no, `state.identifiersWantedToo()`. Each list is cut to its limit (20
/// when the setting is not delivered or negative). Missing settings or hint policy are no
/// failure. `state` and every host object stay the host's; none is kept.
ValidationDecisions decideValidationResult(qern::plugin2::iface::TransferState& state,
                                           const ValidationResult& result);

/// The document of `result` as `decisions` shape it, in ISO-8859-15 with CR LF and tab
/// layout: the listed errors, then the listed hints, and when neither list has an entry the
/// success element. Asks nothing of the host; counts above a list's length take it whole.
std::string renderValidationResult(const ValidationResult& result,
                                   const ValidationDecisions& decisions);

/// The validation-result document of `result` as the host wants it: the rendering of
/// what `decideValidationResult` decides.
std::string writeValidationResult(qern::plugin2::iface::TransferState& state,
                                  const ValidationResult& result);

}  // namespace pelu2
