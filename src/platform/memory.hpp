// The computer's physical memory, the game memory chosen from it automatically, and the
// process's own free memory handed back.
#pragma once

#include <cstdint>

namespace daredove {

// Total physical memory in MiB, rounded down; 0 when the system cannot tell.
std::uint64_t total_memory_mib();

// A quarter of the total, kept between 2048 and 6144 MiB.
std::uint64_t auto_memory_mib(std::uint64_t total_mib);

// The memory as the page shows it: the total in GiB to the nearest whole number (halves up) and
// the automatic game memory in whole GiB.
struct MemoryFigures {
    std::uint64_t total_gb = 0;
    std::uint64_t auto_gb = 0;
};
MemoryFigures memory_figures(std::uint64_t total_mib);

// Hands the memory the allocator holds free back to the system (glibc keeps what large answers
// leave in its heaps for the process); takes some milliseconds on a large heap.
void return_free_memory();

}  // namespace daredove
