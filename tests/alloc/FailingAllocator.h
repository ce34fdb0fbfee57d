#pragma once

#include <cstddef>

namespace qern::testing {

/// Makes the `failAt`-th allocation from now on (1 the next one) throw `std::bad_alloc`,
/// or return null for the non-throwing forms, until `disarm`. Allocations before and after
/// are served as usual, also those that Xerces makes through its memory manager.
void armAllocationFailure(std::size_t n);
/// Stops failing; returns whether the armed allocation was reached (and failed).
bool disarmAllocationFailure();
/// Allocations counted since the last `armAllocationFailure`.
std::size_t allocationsSinceArmed();
/// Blocks from the global allocation functions that are not freed yet, and the bytes asked
/// for in them, armed or not.
std::size_t liveBlocks();
std::size_t liveBytes();

}  // namespace qern::testing
