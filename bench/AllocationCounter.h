#pragma once
// Counts the program's heap allocations through the global operator new (every form),
// so a benchmark can report how many a loop makes. Linked into a benchmark program it
// replaces the allocation functions of the whole program; allocations made with malloc
// directly (Bullet's own arrays, C libraries) are not counted.
#include <cstdint>

namespace bench {

// Allocations made so far by operator new in this process.
std::uint64_t AllocationCount();

}  // namespace bench
