#include "plugin/BaseDataProcessingService.h"

namespace pelu2 {

BaseDataProcessingService::~BaseDataProcessingService() {
    delete companion_;
}

}  // namespace pelu2
