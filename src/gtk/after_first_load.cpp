/*
 * Two one-shot timers, the fallback from construction and the settle timer from page_loaded, race
 * to come_due, which sets due_ for good and cancels the loser. Tasks queue in order until then and
 * drain through a single idle source. A source id of zero means that source is not attached.
 */
#include "gtk/after_first_load.hpp"

#include <utility>

namespace daredove {

AfterFirstLoad::AfterFirstLoad(std::chrono::milliseconds settle, std::chrono::milliseconds fallback)
    : settle_(settle),
      fallback_(g_timeout_add(static_cast<guint>(fallback.count()), on_fallback, this)) {}

AfterFirstLoad::~AfterFirstLoad() {
    // The sources hold a bare `this`, so none may outlive the object; tasks still queued are
    // dropped unrun.
    for (guint source : {fallback_, settled_, idle_}) {
        if (source != 0) g_source_remove(source);
    }
}

void AfterFirstLoad::add(std::function<void()> task) {
    tasks_.push_back(std::move(task));
    if (due_) run_at_idles();
}

void AfterFirstLoad::page_loaded() {
    // A later load neither restarts the settle delay nor brings a second one.
    if (due_ || settled_ != 0) return;
    settled_ = g_timeout_add(static_cast<guint>(settle_.count()), on_settled, this);
}

void AfterFirstLoad::come_due() {
    due_ = true;
    // The timer that fired has already zeroed its id, so only the other is removed here.
    for (guint* timer : {&fallback_, &settled_}) {
        if (*timer != 0) g_source_remove(*timer);
        *timer = 0;
    }
    run_at_idles();
}

void AfterFirstLoad::run_at_idles() {
    if (!tasks_.empty() && idle_ == 0) idle_ = g_idle_add_full(G_PRIORITY_LOW, on_idle, this, nullptr);
}

gboolean AfterFirstLoad::on_fallback(gpointer data) {
    auto* self = static_cast<AfterFirstLoad*>(data);
    self->fallback_ = 0;
    self->come_due();
    return G_SOURCE_REMOVE;
}

gboolean AfterFirstLoad::on_settled(gpointer data) {
    auto* self = static_cast<AfterFirstLoad*>(data);
    self->settled_ = 0;
    self->come_due();
    return G_SOURCE_REMOVE;
}

// One task an idle, so that what reached the loop meanwhile (the page's calls, its files) is
// handled between two of them.
gboolean AfterFirstLoad::on_idle(gpointer data) {
    auto* self = static_cast<AfterFirstLoad*>(data);
    // Taken out of the queue before it runs, since a task that calls add may reallocate the
    // vector.
    std::function<void()> task = std::move(self->tasks_.front());
    self->tasks_.erase(self->tasks_.begin());
    task();  // may queue another task
    // idle_ is still set during the task, so what it added is picked up here, not by a second
    // source.
    if (!self->tasks_.empty()) return G_SOURCE_CONTINUE;
    self->idle_ = 0;
    return G_SOURCE_REMOVE;
}

}  // namespace daredove
