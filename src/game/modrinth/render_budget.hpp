// A hard memory and CPU budget for one run of a C library through its allocator hook: cmark-gfm
// and gumbo allocate as they build, so whatever the text, a run that passes either budget is cut
// short at one of its allocations (or between two pieces of its work, `check_cpu_now`), and
// everything it was given is freed at once.
#pragma once

#include <chrono>
#include <csetjmp>
#include <cstddef>

struct cmark_mem;

namespace daredove::modrinth {

class RenderBudget {
  public:
    // At most `max_bytes` held at once, until the thread's CPU clock reads `cpu_deadline`.
    RenderBudget(std::size_t max_bytes, std::chrono::nanoseconds cpu_deadline);
    ~RenderBudget();  // frees every block still held
    RenderBudget(const RenderBudget&) = delete;
    RenderBudget& operator=(const RenderBudget&) = delete;

    // Calls `work(context)`; false when a budget ran out during it. `work` calls only C code
    // that allocates through this budget and holds no object with a destructor: it is left by
    // a long jump.
    bool run(void (*work)(void*), void* context);

    // The hooks. A budget passed outside `run` stops the program: no library calls them then.
    // A growing block counts as held beside its old copy, as both are while it is moved.
    void* allocate(std::size_t size);
    void* reallocate(void* block, std::size_t size);
    void release(void* block);

    // Leaves the run when the CPU allowance is spent: for a caller that hands a library its
    // work in pieces, between two of them, since it may work long without allocating.
    void check_cpu_now();

    // cmark-gfm's allocator, whose hooks take no context: it serves the budget of the `run`
    // going on in this thread.
    static cmark_mem* cmark_allocator();

    // The CPU time this thread has used.
    static std::chrono::nanoseconds thread_cpu_time();

  private:
    struct Block;
    [[noreturn]] void spent();
    void check_cpu();
    Block* link(void* raw, std::size_t size);
    void unlink(Block* block);

    std::size_t max_bytes_;
    std::chrono::nanoseconds cpu_deadline_;
    std::size_t held_bytes_ = 0;
    std::size_t allocations_ = 0;
    Block* blocks_ = nullptr;
    bool running_ = false;
    std::jmp_buf exit_;
};

}  // namespace daredove::modrinth
