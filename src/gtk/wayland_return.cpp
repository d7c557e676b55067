/*
 * Hides a window and shows it again at once, since GTK ignores a show call on a widget already
 * visible.
 */
#include "gtk/wayland_return.hpp"

#include <gdk/gdkwayland.h>

namespace daredove {

void map_again_to_come_back(GtkWindow* window) {
    GtkWidget* widget = GTK_WIDGET(window);
    if (!GDK_IS_WAYLAND_DISPLAY(gtk_widget_get_display(widget))) return;
    if (!gtk_widget_get_visible(widget) || gtk_window_is_active(window)) return;
    gtk_widget_hide(widget);
    gtk_widget_show(widget);
}

}  // namespace daredove
