// A hard memory and CPU budget for one run of a C library through its allocator hook: cmark-gfm
// and gumbo allocate as they build, so whatever the text, a run that passes either budget is cut
// short at one of its allocations, and everything it was given is freed at once.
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

    // The hooks. Outside `run` a budget passed gives null (no library calls them then).
    void* allocate(std::size_t size);
    void* reallocate(void* block, std::size_t size);
    void release(void* block);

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
