#include "gtk/main_thread.hpp"

#include <glib.h>
#include <unistd.h>

namespace daredove {
namespace {

gboolean run_task(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void free_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

// GTK runs on the process's first thread, whose thread id is the process id.
bool on_main_thread() { return gettid() == getpid(); }

}  // namespace

void post_to_main(std::function<void()> task) {
    auto* held = new std::function<void()>(std::move(task));
    if (on_main_thread()) {
        // At once while the main context is free, else soon.
        g_main_context_invoke_full(g_main_context_default(), G_PRIORITY_DEFAULT, run_task, held,
                                   free_task);
        return;
    }
    // From any other thread always through the main loop: invoking would run the task on the
    // calling thread whenever the loop does not hold its context (before it starts, say).
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, run_task, held, free_task);
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
}

}  // namespace daredove
