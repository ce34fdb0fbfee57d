#pragma once

#include "host/HostSettings.h"
#include "validation/ValidationResult.h"

#include <cstddef>
#include <string>

namespace qern::bench {

/// The recipient that every generated payload names in its header.
inline constexpr char payloadRecipient[] = "2801";
inline constexpr char payloadRecipientKind[] = "F";

/// A transmission document of exactly `size` bytes in ISO-8859-15: the transfer header, the
/// payload header with the recipient, then a body of reports with umlauts, references and
/// attributes that fills the rest. The headers take about 750 bytes, so 1 KiB holds one
/// report.
std::string makePayload(std::size_t size);

/// `records` messages, errors and hints in turn, six or seven fields each (6.5 values per
/// record on average); about one text in ten holds a character that needs escaping, others
/// hold umlauts and the euro sign.
pelu2::ValidationResult makeValidationResult(std::size_t records);

/// Raises the writer's limits through the host settings so that whole lists are written,
/// and lets hints through, for as long as the object lives; one at a time, since the
/// host functions behind them are process-wide.
class RaisedLimits {
public:
    RaisedLimits();

private:
    plugin2::host::HostSettings settings_;
    plugin2::host::HintPolicy policy_;
    plugin2::host::HostFactoryFuncs funcs_;
};

/// The validation-result document of `result` as our writer produces it, every record
/// listed.
std::string writeWholeDocument(const pelu2::ValidationResult& result);

}  // namespace qern::bench
