/*
 * Reads the machine's memory, derives the automatic share from it, and hands freed heap memory
 * back to the system.
 */
#include "platform/memory.hpp"

#include <malloc.h>
#include <sys/sysinfo.h>

#include <algorithm>
#include <cmath>

namespace daredove {

std::uint64_t total_memory_mib() {
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return 0;
    const std::uint64_t unit = info.mem_unit == 0 ? 1 : info.mem_unit;
    return static_cast<std::uint64_t>(info.totalram) * unit / (1024 * 1024);
}

std::uint64_t auto_memory_mib(std::uint64_t total_mib) {
    // A quarter, kept within bounds: 16384 gives 4096, while 0 from a failed reading gives 2048.
    return std::clamp<std::uint64_t>(total_mib >> 2, 2048, 6144);
}

MemoryFigures memory_figures(std::uint64_t total_mib) {
    MemoryFigures figures;
    // std::round takes halves away from zero, which for these positive values is upwards.
    figures.total_gb =
        static_cast<std::uint64_t>(std::round(static_cast<double>(total_mib) / 1024.0));
    // Rounded down, unlike the total: 15000 gives 3 here and 15 there.
    figures.auto_gb = auto_memory_mib(total_mib) >> 10;
    return figures;
}

void return_free_memory() { malloc_trim(0); }

}  // namespace daredove
