/*
 * Arms one low-priority timer after a large answer, and lets the large answers that follow share
 * it until it fires.
 */
#include "gtk/memory_give_back.hpp"

#include <glib.h>

#include "platform/memory.hpp"

namespace daredove {

void MemoryGiveBack::after_answer(const std::shared_ptr<MemoryGiveBack>& state,
                                  std::size_t bytes) {
    if (bytes < large_answer_bytes || state->scheduled_) return;
    state->scheduled_ = true;
    // The page's own copies of the answer go meanwhile.
    constexpr guint delay_ms = 1000;
    using Held = std::shared_ptr<MemoryGiveBack>;
    // The timer owns a heap copy of the shared pointer, so the state lives at least until the
    // timer is removed.
    g_timeout_add_full(
        G_PRIORITY_LOW, delay_ms,
        [](gpointer data) -> gboolean {
            (*static_cast<Held*>(data))->scheduled_ = false;
            return_free_memory();
            return G_SOURCE_REMOVE;
        },
        new Held(state), [](gpointer data) { delete static_cast<Held*>(data); });
}

}  // namespace daredove
