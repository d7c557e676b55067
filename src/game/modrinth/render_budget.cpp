/*
 * Caps the memory and CPU time of C library code by putting a header before each block it asks
 * for. The header links the block into a list and keeps its size, so the held total stays exact
 * and the destructor can free whatever is left. When a limit is passed, `spent` jumps back into
 * `run`, which answers false. A thread-local pointer set by `run` leads cmark-gfm's hooks, which
 * take no context, to the right budget.
 */
#include "game/modrinth/render_budget.hpp"

#include <cmark-gfm.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace daredove::modrinth {

// The header before each block handed out. Its alignment makes its size a multiple of the
// strictest one, so the data right after it suits any type, as with `malloc`. Links both ways let
// a block be taken out without walking the list.
struct alignas(alignof(std::max_align_t)) RenderBudget::Block {
    Block* previous;
    Block* next;
    std::size_t size;  // what the library asked for
};

namespace {

// The CPU clock is read once every this many allocations: the libraries never work for long
// between two of them (every token, node and text they make is one).
constexpr std::size_t allocations_per_cpu_check = 64;

// cmark-gfm's hooks have no context argument: the budget of the run on this thread.
thread_local RenderBudget* cmark_budget = nullptr;

[[noreturn]] void no_budget_running() {
    std::fputs("aucun budget de rendu en place\n", stderr);
    std::abort();
}

RenderBudget& current_cmark_budget() {
    if (cmark_budget == nullptr) no_budget_running();
    return *cmark_budget;
}

// The product is checked before it is made, since a wrapped one would give a block smaller than
// the library believes. On overflow the largest size is asked for instead, which ends the run as
// any oversized request does.
void* cmark_calloc(std::size_t count, std::size_t size) {
    if (size != 0 && count > std::numeric_limits<std::size_t>::max() / size) {
        return current_cmark_budget().allocate(std::numeric_limits<std::size_t>::max());
    }
    void* block = current_cmark_budget().allocate(count * size);
    std::memset(block, 0, count * size);
    return block;
}

void* cmark_realloc(void* block, std::size_t size) {
    return current_cmark_budget().reallocate(block, size);
}

// Needs a run in progress on this thread, even for a null block, so cmark-gfm's memory must be
// freed inside `run` or left to the budget's destructor.
void cmark_free(void* block) { current_cmark_budget().release(block); }

cmark_mem cmark_hooks = {cmark_calloc, cmark_realloc, cmark_free};

}  // namespace

RenderBudget::RenderBudget(std::size_t max_bytes, std::chrono::nanoseconds cpu_deadline)
    : max_bytes_(max_bytes), cpu_deadline_(cpu_deadline) {}

std::chrono::nanoseconds RenderBudget::thread_cpu_time() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Blocks are freed straight from the list, without the library's own clean-up. Anything it built,
// such as a parse tree, is valid no longer than the budget.
RenderBudget::~RenderBudget() {
    while (blocks_ != nullptr) {
        Block* next = blocks_->next;
        std::free(blocks_);
        blocks_ = next;
    }
}

// The outer budget is put back on both ways out, so runs can nest on one thread. Blocks are kept
// either way: after true, the caller can still read what `work` built.
bool RenderBudget::run(void (*work)(void*), void* context) {
    RenderBudget* const outer = cmark_budget;
    cmark_budget = this;
    running_ = true;
    // `setjmp` gives 0 when first called and 1 when `spent` jumps here. `outer` can still be read
    // then because it is not changed after the call.
    if (setjmp(exit_) != 0) {
        running_ = false;
        cmark_budget = outer;
        return false;
    }
    work(context);
    running_ = false;
    cmark_budget = outer;
    return true;
}

void RenderBudget::spent() {
    if (!running_) no_budget_running();
    std::longjmp(exit_, 1);
}

void RenderBudget::check_cpu() {
    // Allocations and reallocations both count, so the clock is read on the 64th, the 128th and so
    // on; releases do not.
    if (++allocations_ % allocations_per_cpu_check != 0) return;
    check_cpu_now();
}

void RenderBudget::check_cpu_now() {
    if (thread_cpu_time() > cpu_deadline_) spent();
}

// `held_bytes_` takes the header as well as the data, and `unlink` subtracts the same sum from the
// stored size. The two must stay matched.
RenderBudget::Block* RenderBudget::link(void* raw, std::size_t size) {
    auto* block = static_cast<Block*>(raw);
    block->previous = nullptr;
    block->next = blocks_;
    block->size = size;
    if (blocks_ != nullptr) blocks_->previous = block;
    blocks_ = block;
    held_bytes_ += sizeof(Block) + size;
    return block;
}

void RenderBudget::unlink(Block* block) {
    if (block->previous != nullptr) block->previous->next = block->next;
    if (block->next != nullptr) block->next->previous = block->previous;
    if (blocks_ == block) blocks_ = block->next;
    held_bytes_ -= sizeof(Block) + block->size;
}

void* RenderBudget::allocate(std::size_t size) {
    check_cpu();
    // The size is compared alone first, because a huge one could wrap the sum and seem to fit.
    // With a 32-byte header, 900 bytes held and a limit of 1000, a request for 68 passes and one
    // for 69 ends the run.
    if (size > max_bytes_ || held_bytes_ + sizeof(Block) + size > max_bytes_) spent();
    void* raw = std::malloc(sizeof(Block) + size);
    if (raw == nullptr) spent();
    return link(raw, size) + 1;
}

void* RenderBudget::reallocate(void* data, std::size_t size) {
    if (data == nullptr) return allocate(size);
    check_cpu();
    Block* block = static_cast<Block*>(data) - 1;
    const std::size_t old_size = block->size;
    // realloc may give a new block and copy the old one into it: a growing block is counted
    // beside everything held, its old copy included.
    const std::size_t held_during = size > old_size ? held_bytes_ + sizeof(Block) + size
                                                    : held_bytes_ - old_size + size;
    if (size > max_bytes_ || held_during > max_bytes_) spent();
    // Unlinked before the call, because `realloc` may free the old block, and its neighbours would
    // then point at freed memory.
    unlink(block);
    void* raw = std::realloc(block, sizeof(Block) + size);
    if (raw == nullptr) {
        // A failed `realloc` leaves the old block valid, so it goes back on the list for the
        // destructor to free.
        link(block, old_size);
        spent();
    }
    return link(raw, size) + 1;
}

void RenderBudget::release(void* data) {
    if (data == nullptr) return;
    Block* block = static_cast<Block*>(data) - 1;
    unlink(block);
    std::free(block);
}

cmark_mem* RenderBudget::cmark_allocator() { return &cmark_hooks; }

}  // namespace daredove::modrinth
