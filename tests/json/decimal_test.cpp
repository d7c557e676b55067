// Integers as the writer writes them, against std::to_string: at every number of digits, at each
// side of the points where the number is cut into parts of 8 digits, and at the ends of the types.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "json/record.hpp"

namespace daredove {
namespace {

TEST(JsonDecimal, IntegersOfEveryLength) {
    std::vector<std::uint64_t> values = {0, 1, 7, 9, 10, 11, 19, 42, 99, 100, 101, 1'700'000'000'000,
                                         std::numeric_limits<std::uint64_t>::max(),
                                         std::numeric_limits<std::uint64_t>::max() - 1};
    for (std::uint64_t power = 10; power <= 1'000'000'000'000'000'000ULL; power *= 10) {
        for (std::uint64_t value : {power - 1, power, power + 1, 2 * power - 1, 9 * power + 9}) {
            values.push_back(value);
        }
    }
    for (std::uint64_t value : {9'999'999'999'999'999'999ULL, 10'000'000'000'000'000'000ULL,
                                10'000'000'000'000'000'001ULL}) {
        values.push_back(value);
    }
    for (std::uint64_t value : values) {
        EXPECT_EQ(json::write_compact(value), std::to_string(value));
        if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            const auto positive = static_cast<std::int64_t>(value);
            EXPECT_EQ(json::write_compact(positive), std::to_string(positive));
            EXPECT_EQ(json::write_compact(-positive), std::to_string(-positive));
        }
    }
    for (std::int64_t value : {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                               std::int64_t{-1}}) {
        EXPECT_EQ(json::write_compact(value), std::to_string(value));
    }
    for (std::int32_t value : {std::numeric_limits<std::int32_t>::min(), -100'000'000, 99'999'999}) {
        EXPECT_EQ(json::write_compact(value), std::to_string(value));
    }
    EXPECT_EQ(json::write_compact(std::numeric_limits<std::uint32_t>::max()), "4294967295");
}

}  // namespace
}  // namespace daredove
