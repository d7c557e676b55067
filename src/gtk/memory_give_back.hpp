// After the window has delivered an answer of several MiB, what the allocator then holds free
// goes back to the system, once a second at most and a moment later, on the main loop's low
// priority: otherwise the process keeps the memory of its largest answers.
#pragma once

#include <cstddef>
#include <memory>

namespace daredove {

class MemoryGiveBack {
  public:
    // Answers from this size on are worth a give-back.
    static constexpr std::size_t large_answer_bytes = std::size_t{1} << 20;

    // On the main thread, once an answer of `bytes` has been handed to the page.
    static void after_answer(const std::shared_ptr<MemoryGiveBack>& state, std::size_t bytes);

  private:
    bool scheduled_ = false;  // main thread only
};

}  // namespace daredove
