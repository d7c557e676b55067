#include "net/abandon.hpp"

#include <utility>

namespace daredove {

namespace {

// The scope is the thread's own: a request deep inside a command's work finds it without every
// layer in between passing it down.
AbandonFlag& thread_flag() {
    thread_local AbandonFlag flag;
    return flag;
}

}  // namespace

AbandonWhen::AbandonWhen(AbandonFlag flag)
    : previous_(std::exchange(thread_flag(), std::move(flag))) {}

AbandonWhen::~AbandonWhen() { thread_flag() = std::move(previous_); }

AbandonFlag AbandonWhen::current() { return thread_flag(); }

}  // namespace daredove
