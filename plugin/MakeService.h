#pragma once

#include "iface/Services.h"

#include <type_traits>

namespace pelu2 {

/// A new `Service` that owns `companion` from the call on: should there be no memory for
/// the service, the companion is destroyed and the failure passes to the caller.
template <typename Service>
Service* makeService(qern::plugin2::iface::HostLogger* logger,
                     qern::plugin2::iface::ServiceCompanion* companion) {
    // The service takes the companion as it is constructed, so only the allocation before
    // may fail, and the companion is never destroyed twice.
    static_assert(std::is_nothrow_constructible_v<Service, qern::plugin2::iface::HostLogger*,
                                                  qern::plugin2::iface::ServiceCompanion*>);
    try {
        return new Service(logger, companion);
    } catch (...) {
        delete companion;
        throw;
    }
}

}  // namespace pelu2
