#include "shell/gtk/main_thread.hpp"

#include <glib.h>

namespace daredove {
namespace {

gboolean run_task(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void free_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void post_to_main(std::function<void()> task) {
    // Runs at once when called on the main thread while its context is free, else soon.
    g_main_context_invoke_full(g_main_context_default(), G_PRIORITY_DEFAULT, run_task,
                               new std::function<void()>(std::move(task)), free_task);
}

}  // namespace daredove
