#pragma once
// Counts the heap allocations of the benchmark program: AllocationCounter.cpp replaces the global operator new
// for the whole executable, so a benchmark can report how many allocations one operation makes.

#include <cstdint>

namespace Kelvox::Bench {

// Allocations through operator new since the program started, on every thread.
uint64_t AllocationCount();

}  // namespace Kelvox::Bench
