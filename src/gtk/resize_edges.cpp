/*
 * Wraps the content in a GtkOverlay and lays eight event boxes over it, one for each side and
 * corner. Each box points to its row of kHandles, which decides its size, alignment, cursor and
 * the edge given to the window manager on a press. The ResizeEdges object belongs to the overlay:
 * the overlay's destroy signal deletes it, and its destructor detaches it from the window.
 */
#include "gtk/resize_edges.hpp"

namespace daredove {

// Each handle: the edge it resizes, its pointer's shape and the window's sides it touches.
struct ResizeHandle {
    GdkWindowEdge edge;
    const char* cursor;
    bool north, south, west, east;
};

namespace {

// How far in from the window's side a press resizes, and how long a corner's handle is.
constexpr int kEdgeWidth = 6;
constexpr int kCornerLength = 16;

// The sides come before the corners because later overlay children lie on top: near a corner, the
// 16-pixel handle must win over the 6-pixel side handles that run beneath it.
constexpr ResizeHandle kHandles[] = {
    {GDK_WINDOW_EDGE_NORTH, "n-resize", true, false, false, false},
    {GDK_WINDOW_EDGE_SOUTH, "s-resize", false, true, false, false},
    {GDK_WINDOW_EDGE_WEST, "w-resize", false, false, true, false},
    {GDK_WINDOW_EDGE_EAST, "e-resize", false, false, false, true},
    {GDK_WINDOW_EDGE_NORTH_WEST, "nw-resize", true, false, true, false},
    {GDK_WINDOW_EDGE_NORTH_EAST, "ne-resize", true, false, false, true},
    {GDK_WINDOW_EDGE_SOUTH_WEST, "sw-resize", false, true, true, false},
    {GDK_WINDOW_EDGE_SOUTH_EAST, "se-resize", false, true, false, true},
};

// Where a handle sits along one axis: at the start, at the end, or all along.
GtkAlign align(bool start, bool end) {
    if (start) return GTK_ALIGN_START;
    if (end) return GTK_ALIGN_END;
    return GTK_ALIGN_FILL;
}

// Works only on widgets that add_handle has tagged; the pointer stays valid because kHandles is
// static.
const ResizeHandle& handle_of(GtkWidget* widget) {
    return *static_cast<const ResizeHandle*>(g_object_get_data(G_OBJECT(widget), "daredove-handle"));
}

}  // namespace

GtkWidget* with_resize_edges(GtkWindow* window, GtkWidget* content) {
    auto* edges = new ResizeEdges(window, content);
    // Connected swapped, so that the callback's first argument is the object to delete and not the
    // widget.
    g_signal_connect_swapped(edges->widget(), "destroy",
                             G_CALLBACK(+[](ResizeEdges* owned) { delete owned; }), edges);
    return edges->widget();
}

// The window can outlive the overlay, and its state handler would then run on a deleted object.
ResizeEdges::~ResizeEdges() { g_signal_handlers_disconnect_by_data(window_, this); }

ResizeEdges::ResizeEdges(GtkWindow* window, GtkWidget* content)
    : window_(window), overlay_(gtk_overlay_new()) {
    gtk_container_add(GTK_CONTAINER(overlay_), content);
    for (const ResizeHandle& handle : kHandles) add_handle(handle);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
    gtk_widget_show(overlay_);
}

void ResizeEdges::add_handle(const ResizeHandle& place) {
    GtkWidget* handle = gtk_event_box_new();
    // The north side gets no width request (-1), a height of 6 and fills the width; the south-east
    // corner gets 16 by 16, aligned to the end on both axes.
    const bool vertical = place.north || place.south;
    const bool horizontal = place.west || place.east;
    const bool corner = vertical && horizontal;
    // A side's handle runs all along it; a corner's is longer than the side's width both ways.
    gtk_widget_set_size_request(handle, horizontal ? (corner ? kCornerLength : kEdgeWidth) : -1,
                                vertical ? (corner ? kCornerLength : kEdgeWidth) : -1);
    gtk_widget_set_halign(handle, align(place.west, place.east));
    gtk_widget_set_valign(handle, align(place.north, place.south));
    gtk_widget_add_events(handle, GDK_BUTTON_PRESS_MASK);
    g_object_set_data(G_OBJECT(handle), "daredove-handle", const_cast<ResizeHandle*>(&place));
    g_signal_connect(handle, "button-press-event", G_CALLBACK(on_press), this);
    g_signal_connect(handle, "realize", G_CALLBACK(on_realize), this);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), handle);
    gtk_widget_show(handle);
    handles_.push_back(handle);
}

gboolean ResizeEdges::on_press(GtkWidget* handle, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<ResizeEdges*>(data);
    // A double click also arrives as GDK_2BUTTON_PRESS, which must not start another drag; events
    // turned down here travel on.
    if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return FALSE;
    gtk_window_begin_resize_drag(self->window_, handle_of(handle).edge, static_cast<gint>(event->button),
                                 static_cast<gint>(event->x_root), static_cast<gint>(event->y_root),
                                 event->time);
    return TRUE;
}

void ResizeEdges::on_realize(GtkWidget* handle, gpointer) {
    // The cursor belongs to the GdkWindow, which exists only once the widget is realized.
    GdkWindow* window = gtk_widget_get_window(handle);
    GdkCursor* cursor =
        gdk_cursor_new_from_name(gdk_window_get_display(window), handle_of(handle).cursor);
    // A theme may lack the named cursor: a null one leaves the handle with its parent window's
    // pointer.
    gdk_window_set_cursor(window, cursor);
    if (cursor) g_object_unref(cursor);
}

gboolean ResizeEdges::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* self = static_cast<ResizeEdges*>(data);
    const bool fills_screen =
        (event->new_window_state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) != 0;
    for (GtkWidget* handle : self->handles_) gtk_widget_set_visible(handle, !fills_screen);
    // FALSE leaves the event to the window's other handlers.
    return FALSE;
}

}  // namespace daredove
