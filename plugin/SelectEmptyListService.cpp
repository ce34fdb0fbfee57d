/*
 * Declines a select-list request with a fixed status, whatever the list name, and logs nothing.
 */
#include "plugin/SelectEmptyListService.h"

namespace pelu2 {

SelectEmptyListService::~SelectEmptyListService() = default;

qern::plugin2::iface::Status SelectEmptyListService::selectList(const std::string&,
                                                                std::vector<std::string>&) {
    return qern::plugin2::iface::status::noSelectList;
}

}  // namespace pelu2
