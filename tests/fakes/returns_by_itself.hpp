// For a test of a bound: the test sets up a peer that never finishes (it trickles forever, never
// answers, stalls for good), so the call under test can return only through the bound it holds.
#pragma once

#include <chrono>
#include <functional>

namespace daredove::testing {

// Runs `call` on a thread of its own and waits for it to return. True when it did; after
// `patience`, far beyond any bound a test sets, `release` unblocks it (ends the peer) and it is
// joined all the same, so a failing test still ends.
bool returns_by_itself(const std::function<void()>& call, const std::function<void()>& release,
                       std::chrono::milliseconds patience = std::chrono::minutes(1));

}  // namespace daredove::testing
