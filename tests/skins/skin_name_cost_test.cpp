// What cleaning a skin name costs: this file replaces the program's allocation functions to
// count the allocations made on the calling thread while a name is cleaned.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "skins/skin_library.hpp"

namespace {

thread_local std::size_t* allocations = nullptr;

}  // namespace

void* operator new(std::size_t size) {
    if (allocations != nullptr) ++*allocations;
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace daredove {
namespace {

std::size_t allocations_while_cleaning(const std::string& name) {
    std::size_t count = 0;
    allocations = &count;
    const std::string cleaned = clean_skin_name(name);
    allocations = nullptr;
    EXPECT_FALSE(cleaned.empty());
    return count;
}

TEST(SkinNameCost, CleaningAllocatesNothingButItsResult) {
    std::string accented;
    for (int i = 0; i < 3000; ++i) accented += "é";
    const std::string cases[] = {
        std::string(1 << 20, 'x'),
        accented,
        "  " + std::string(3000, 'n') + " .png  ",
        std::string(4000, ' '),
    };
    for (const std::string& name : cases) {
        EXPECT_LE(allocations_while_cleaning(name), 1u) << name.substr(0, 16);
    }
}

}  // namespace
}  // namespace daredove
