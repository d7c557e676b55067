/*
 * Checks the memory figures in whole gigabytes against a table of MiB amounts, then the automatic
 * amount in MiB.
 */
#include "platform/memory.hpp"

#include <gtest/gtest.h>

namespace daredove {
namespace {

TEST(Memory, FiguresShownToThePage) {
    struct Case {
        std::uint64_t mib;
        std::uint64_t total_gb;
        std::uint64_t auto_gb;
    };
    // 15'872 MiB is 15.5 GiB and shows as 16, one MiB less as 15; zero memory still gives 2
    // automatic.
    const Case cases[] = {
        {16'384, 16, 4}, {15'872, 16, 3}, {15'871, 15, 3}, {8'000, 8, 2},
        {12'000, 12, 2}, {32'768, 32, 6}, {0, 0, 2},
    };
    for (const Case& c : cases) {
        const MemoryFigures figures = memory_figures(c.mib);
        EXPECT_EQ(figures.total_gb, c.total_gb) << c.mib;
        EXPECT_EQ(figures.auto_gb, c.auto_gb) << c.mib;
    }
    EXPECT_EQ(auto_memory_mib(8'000), 2048u);
    EXPECT_EQ(auto_memory_mib(32'768), 6144u);
    EXPECT_GT(total_memory_mib(), 0u);
}

}  // namespace
}  // namespace daredove
