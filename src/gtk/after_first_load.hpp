// Work of the main thread that the first screen need not wait for (the window's icon):
// run at the loop's idles, one task an idle, a while after the page's first load has finished
// (its first screen is drawn in that while), or after a fallback delay if that load never
// finishes. Until then the main loop stays free for the web process's start, which waits on it
// at several steps, and for the page's first calls and files.
#pragma once

#include <glib.h>

#include <chrono>
#include <functional>
#include <vector>

namespace daredove {

class AfterFirstLoad {
  public:
    // `settle`: how long after the first load the work waits; `fallback`: how long it waits at
    // most, counted from now.
    AfterFirstLoad(std::chrono::milliseconds settle, std::chrono::milliseconds fallback);
    ~AfterFirstLoad();
    AfterFirstLoad(const AfterFirstLoad&) = delete;
    AfterFirstLoad& operator=(const AfterFirstLoad&) = delete;

    // Queues `task`; once the time has come, it runs at the loop's next idle.
    void add(std::function<void()> task);
    // The page's first load has finished.
    void page_loaded();

  private:
    void come_due();
    // Starts running the queued tasks at the loop's idles, unless they already are.
    void run_at_idles();
    static gboolean on_fallback(gpointer self);
    static gboolean on_settled(gpointer self);
    static gboolean on_idle(gpointer self);

    std::chrono::milliseconds settle_;
    std::vector<std::function<void()>> tasks_;
    bool due_ = false;
    guint fallback_ = 0;
    guint settled_ = 0;
    guint idle_ = 0;
};

}  // namespace daredove
