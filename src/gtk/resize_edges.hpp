// The frameless window's edges and corners: thin handles laid over the content that start the
// window manager's resize from where the pointer pressed, with the matching pointer shape; gone
// while the window is maximised or full screen. The window's minimum size still holds.
#pragma once

#include <gtk/gtk.h>

#include <vector>

namespace daredove {

struct ResizeHandle;

// Lays the handles over `content`; the widget returned goes into `window`, and keeps them as
// long as it lives.
GtkWidget* with_resize_edges(GtkWindow* window, GtkWidget* content);

class ResizeEdges {
public:
    ResizeEdges(GtkWindow* window, GtkWidget* content);
    ~ResizeEdges();
    ResizeEdges(const ResizeEdges&) = delete;
    ResizeEdges& operator=(const ResizeEdges&) = delete;

    GtkWidget* widget() const { return overlay_; }

private:
    void add_handle(const ResizeHandle& place);
    static gboolean on_press(GtkWidget* handle, GdkEventButton* event, gpointer self);
    static void on_realize(GtkWidget* handle, gpointer self);
    static gboolean on_window_state(GtkWidget* window, GdkEventWindowState* event, gpointer self);

    GtkWindow* window_;
    GtkWidget* overlay_;
    std::vector<GtkWidget*> handles_;
};

}  // namespace daredove
