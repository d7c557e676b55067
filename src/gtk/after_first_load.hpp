// Work of the main thread that the first screen need not wait for (the window's icon, the tray):
// run at the loop's idles, one task an idle, once the page's first load has finished, while the
// web process runs the page's scripts, or after a fallback delay if that load never finishes.
// Until then the main loop stays free for the web process's start, which waits on it at several
// steps.
#pragma once

#include <glib.h>

#include <chrono>
#include <functional>
#include <vector>

namespace daredove {

class AfterFirstLoad {
  public:
    // The fallback delay counts from now.
    explicit AfterFirstLoad(std::chrono::milliseconds fallback);
    ~AfterFirstLoad();
    AfterFirstLoad(const AfterFirstLoad&) = delete;
    AfterFirstLoad& operator=(const AfterFirstLoad&) = delete;

    // Queues `task`; once the time has come, it runs at the loop's next idle.
    void add(std::function<void()> task);
    // The page's first load has finished.
    void page_loaded();

  private:
    void come_due();
    static gboolean on_fallback(gpointer self);
    static gboolean on_idle(gpointer self);

    std::vector<std::function<void()>> tasks_;
    bool due_ = false;
    guint fallback_ = 0;
    guint idle_ = 0;
};

}  // namespace daredove
