/*
 * Decodes a PNG into a pixbuf, holds a reference to it until the window takes it, and follows the
 * window's life through a weak pointer.
 */
#include "gtk/window_icon.hpp"

namespace daredove {
namespace {

GdkPixbuf* pixbuf_from_png(const IconImage& icon) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader) return nullptr;
    GdkPixbuf* pixbuf = nullptr;
    if (gdk_pixbuf_loader_write(loader, icon.png.data(), icon.png.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
        pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        // The loader owns the pixbuf it returns, so a reference is taken before the loader goes.
        if (pixbuf) g_object_ref(pixbuf);
    }
    g_object_unref(loader);
    return pixbuf;
}

}  // namespace

WindowIcon::WindowIcon(GtkWidget* window, const IconImage& icon)
    : window_(window), pixbuf_(pixbuf_from_png(icon)) {
    g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
}

WindowIcon::~WindowIcon() {
    if (window_) g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    if (pixbuf_) g_object_unref(pixbuf_);
}

void WindowIcon::hand_over() {
    if (window_ && pixbuf_) gtk_window_set_icon(GTK_WINDOW(window_), pixbuf_);
    // Dropped even when the window is gone; a second call finds null and does nothing.
    if (pixbuf_) {
        g_object_unref(pixbuf_);
        pixbuf_ = nullptr;
    }
}

}  // namespace daredove
