// The main window's icon, decoded when the window is made and handed to the window system later
// (`hand_over`): its sizes (half a megabyte of pixels for the 256-pixel icon) take about 20 ms
// of the main thread to send, which the first screen need not wait for.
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

    // Gives the window its icon, once; nothing when the window is gone.
    void hand_over();

  private:
    GtkWidget* window_ = nullptr;  // null once the window is destroyed
    GdkPixbuf* pixbuf_ = nullptr;  // until it is handed over
};

}  // namespace daredove
