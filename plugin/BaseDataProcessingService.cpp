/*
 * Defines the destructor out of line; the owned companion is destroyed with it.
 */
#include "plugin/BaseDataProcessingService.h"

namespace pelu2 {

BaseDataProcessingService::~BaseDataProcessingService() = default;

}  // namespace pelu2
