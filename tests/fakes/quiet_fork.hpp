// Forking a test process that has threads of its own (fake servers' pools, say). A child gets
// a copy of every lock as it was at the fork, and only the forking thread: a lock another
// thread held then (the allocator's, mid-malloc) is never let go in the child, which then hangs
// at its first allocation. glibc's malloc is made safe by its own fork handler; the sanitizers'
// allocator of GCC 12 is not. So fork only once every other thread sleeps.
#pragma once

#include <sys/types.h>

#include <chrono>

namespace daredove::testing {

// Waits until every other thread of the process has been asleep for a moment (a thread that
// holds a lock without waiting is running or runnable), then forks: ::fork()'s result. Past a
// few seconds of a thread that never sleeps it forks anyway, as plain ::fork() would.
pid_t fork_once_other_threads_sleep();

// Waits for `child` for at most `bound`, then kills it: its wait status, and whether it ended
// by itself in time (a child that hangs fails the test instead of holding it for ever).
struct ChildEnd {
    int status = 0;
    bool in_time = false;
};
ChildEnd wait_for_child(pid_t child, std::chrono::milliseconds bound);

}  // namespace daredove::testing
