#pragma once

#include "iface/HostObjects.h"
#include "validation/ValidationResult.h"

#include <string>

namespace pelu2 {

/// The validation-result document of `result`, in ISO-8859-15 with CR LF and tab layout.
///
/// Errors are listed only when `state.errorsWanted()`, hints only when the host's hint
/// policy (`getFactoryFuncById(5)`) says so; each list is cut to its limit, the host
/// settings "validieren.fehler_max" and "validieren.hinweise_max" (20 when not delivered
/// or negative). When nothing was listed the success element follows, with the
/// identifiers of `result` only when the state asks for them. Missing settings or hint
/// policy are no failure. `state` and every host object stay the host's; none is kept.
std::string writeValidationResult(qern::plugin2::iface::TransferState& state,
                                  const ValidationResult& result);

}  // namespace pelu2
