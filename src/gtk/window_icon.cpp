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
        if (pixbuf) g_object_ref(pixbuf);
    }
    g_object_unref(loader);
    return pixbuf;
}

}  // namespace

WindowIcon::WindowIcon(GtkWidget* window, const IconImage& icon)
    : window_(window), pixbuf_(pixbuf_from_png(icon)) {
    if (!pixbuf_) return;
    g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    map_handler_ = g_signal_connect(window_, "map", G_CALLBACK(on_map), this);
}

WindowIcon::~WindowIcon() {
    if (idle_ != 0) g_source_remove(idle_);
    if (window_ && map_handler_ != 0) {
        g_signal_handler_disconnect(window_, map_handler_);
        g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    }
    if (pixbuf_) g_object_unref(pixbuf_);
}

void WindowIcon::on_map(GtkWidget*, gpointer data) {
    auto* self = static_cast<WindowIcon*>(data);
    if (self->pixbuf_ && self->idle_ == 0) {
        self->idle_ = g_idle_add_full(G_PRIORITY_LOW, on_idle, self, nullptr);
    }
}

gboolean WindowIcon::on_idle(gpointer data) {
    auto* self = static_cast<WindowIcon*>(data);
    self->idle_ = 0;
    if (self->window_ && self->pixbuf_) {
        gtk_window_set_icon(GTK_WINDOW(self->window_), self->pixbuf_);
        g_object_unref(self->pixbuf_);
        self->pixbuf_ = nullptr;
    }
    return G_SOURCE_REMOVE;
}

}  // namespace daredove
