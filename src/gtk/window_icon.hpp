// The main window's icon, handed to the window system once the loop is idle after the window
// first shows: its sizes (half a megabyte of pixels for the 256-pixel icon) take about 20 ms to
// send, which the first screen need not wait for.
#pragma once

#include <gtk/gtk.h>

#include "shell/tray.hpp"

namespace daredove {

class WindowIcon {
  public:
    // Decodes the PNG now; an icon that does not decode is left out.
    WindowIcon(GtkWidget* window, const IconImage& icon);
    ~WindowIcon();
    WindowIcon(const WindowIcon&) = delete;
    WindowIcon& operator=(const WindowIcon&) = delete;

  private:
    static void on_map(GtkWidget* window, gpointer self);
    static gboolean on_idle(gpointer self);

    GtkWidget* window_ = nullptr;  // null once the window is destroyed
    GdkPixbuf* pixbuf_ = nullptr;  // until it is handed over
    gulong map_handler_ = 0;
    guint idle_ = 0;
};

}  // namespace daredove
