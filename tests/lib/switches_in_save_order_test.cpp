/*
 * Checks that callbacks run in the order their tickets were taken, not the order they were handed
 * over. A turn lasts until done is called with its ticket, and that call starts the next waiting
 * callback.
 */
#include "lib/switches_in_save_order.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace daredove {
namespace {

TEST(SwitchesInSaveOrder, LaterTicketsWaitForEarlierOnes) {
    SwitchesInSaveOrder turns;
    std::vector<std::string> order;
    const std::uint64_t first = turns.take_ticket();
    const std::uint64_t second = turns.take_ticket();
    const std::uint64_t third = turns.take_ticket();
    turns.when_turn(third, [&] {
        order.push_back("third");
        turns.done(third);
    });
    turns.when_turn(second, [&] {
        order.push_back("second");
        turns.done(second);
    });
    EXPECT_TRUE(order.empty());
    turns.when_turn(first, [&] { order.push_back("first"); });
    EXPECT_EQ(order, std::vector<std::string>{"first"});
    // Second and third call done themselves, so this one call releases both in turn.
    turns.done(first);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "third"}));
    const std::uint64_t fourth = turns.take_ticket();
    turns.when_turn(fourth, [&] { order.push_back("fourth"); });
    EXPECT_EQ(order.back(), "fourth");
}

}  // namespace
}  // namespace daredove
