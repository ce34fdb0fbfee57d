#pragma once

#include <cstdint>

namespace qern::plugin2::iface {

/// The host's status code: 0 for success, otherwise one of the codes below.
using Status = std::int32_t;

namespace status {
inline constexpr Status ok = 0;
inline constexpr Status noSelectList = 610001008;
inline constexpr Status noRecipientData = 610001032;
inline constexpr Status noLandDerivable = 610001038;
inline constexpr Status notProvided = 610001863;
inline constexpr Status recipientMissing = 610301001;
inline constexpr Status payloadUnreadable = 610301006;
}  // namespace status

}  // namespace qern::plugin2::iface
