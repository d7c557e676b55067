/*
 * Puts a tray icon on the session bus and keeps the watcher told of it. The constructor only asks
 * for the bus; once it comes, on_bus exports the item and its menu, then requests the item's name
 * and watches for the watcher. Registration needs both the name and a watcher, so the callback of
 * each checks the other's flag and the later one makes the call. Success, the last refusal and the
 * loss of the watcher end in set_registered. Callbacks get the object as a raw pointer, so the
 * destructor has to cancel or remove them.
 */
#include "gtk/status_notifier_item.hpp"

#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>
#include <unistd.h>

#include <string_view>
#include <utility>

namespace daredove {

namespace {

constexpr char kItemPath[] = "/StatusNotifierItem";
constexpr char kMenuPath[] = "/MenuBar";
constexpr char kItemInterface[] = "org.kde.StatusNotifierItem";
constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";
constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
// A watcher busy with its own start may refuse an item: it is asked again a few times, a short
// while apart, each time one appears.
constexpr int kRegistrationAttempts = 4;
constexpr guint kRetryDelayMs = 500;

// GDBus checks calls and property reads against this description before on_method and on_property
// run, so a name left out here does not reach them, and on_property must return the type given
// here.
constexpr char kItemXml[] =
    "<node><interface name='org.kde.StatusNotifierItem'>"
    "<property name='Category' type='s' access='read'/>"
    "<property name='Id' type='s' access='read'/>"
    "<property name='Title' type='s' access='read'/>"
    "<property name='Status' type='s' access='read'/>"
    "<property name='WindowId' type='i' access='read'/>"
    "<property name='IconName' type='s' access='read'/>"
    "<property name='IconThemePath' type='s' access='read'/>"
    "<property name='OverlayIconName' type='s' access='read'/>"
    "<property name='AttentionIconName' type='s' access='read'/>"
    "<property name='ToolTip' type='(sa(iiay)ss)' access='read'/>"
    "<property name='ItemIsMenu' type='b' access='read'/>"
    "<property name='Menu' type='o' access='read'/>"
    "<method name='ContextMenu'><arg type='i' direction='in'/><arg type='i' direction='in'/></method>"
    "<method name='Activate'><arg type='i' direction='in'/><arg type='i' direction='in'/></method>"
    "<method name='SecondaryActivate'><arg type='i' direction='in'/>"
    "<arg type='i' direction='in'/></method>"
    "<method name='Scroll'><arg type='i' direction='in'/><arg type='s' direction='in'/></method>"
    "<signal name='NewTitle'/><signal name='NewIcon'/><signal name='NewAttentionIcon'/>"
    "<signal name='NewOverlayIcon'/><signal name='NewToolTip'/>"
    "<signal name='NewStatus'><arg type='s'/></signal>"
    "</interface></node>";

// Cancellation means the destructor has run, so callers test for it before they touch their data
// pointer. A null error is no cancellation.
bool cancelled(const GError* error) {
    return error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// Calling an empty std::function throws, so a handler left unset is skipped.
void run(const std::function<void()>& handler) {
    if (handler) handler();
}

}  // namespace

StatusNotifierItem::StatusNotifierItem(StatusNotifierItemSpec spec)
    : spec_(std::move(spec)),
      bus_name_("org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1"),
      cancellable_(g_cancellable_new()),
      interface_info_(g_dbus_node_info_new_for_xml(kItemXml, nullptr)) {
    // The answer comes from the main loop, after the constructor; until then bus_ and the ids stay
    // null or zero, which the destructor relies on.
    g_bus_get(G_BUS_TYPE_SESSION, cancellable_, on_bus_ready, this);
}

StatusNotifierItem::~StatusNotifierItem() {
    // Cancelled first: a bus request or registration call still under way then ends with
    // G_IO_ERROR_CANCELLED, and its callback, which may run once the object is gone, returns
    // without using it.
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    // A zero id or null pointer marks a step that was not reached, as when there is no bus. The
    // connection is released after what was set up on it.
    if (retry_timer_) g_source_remove(retry_timer_);
    if (watcher_watch_) g_bus_unwatch_name(watcher_watch_);
    if (name_id_) g_bus_unown_name(name_id_);
    if (object_id_) g_dbus_connection_unregister_object(bus_, object_id_);
    if (menu_server_) g_object_unref(menu_server_);
    if (menu_root_) g_object_unref(menu_root_);
    if (bus_) g_object_unref(bus_);
    g_dbus_node_info_unref(interface_info_);
}

void StatusNotifierItem::on_bus_ready(GObject*, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &error);
    if (cancelled(error)) {
        g_error_free(error);
        return;
    }
    auto* self = static_cast<StatusNotifierItem*>(data);
    if (!bus) {
        g_printerr("[zone de notification] bus de session injoignable : %s\n", error->message);
        g_error_free(error);
        self->set_registered(false);
        return;
    }
    self->on_bus(bus);
}

void StatusNotifierItem::on_bus(GDBusConnection* bus) {
    bus_ = bus;
    static const GDBusInterfaceVTable vtable = {on_method, on_property, nullptr, {}};
    object_id_ = g_dbus_connection_register_object(bus_, kItemPath, interface_info_->interfaces[0],
                                                   &vtable, this, nullptr, nullptr);
    export_menu();
    // The object and the menu are exported before the name is asked for, so that whoever sees the
    // name can read them at once.
    name_id_ = g_bus_own_name_on_connection(bus_, bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                            on_name_acquired, nullptr, this, nullptr);
    // If nobody owns the watcher's name now, GDBus calls on_watcher_vanished, which is how a
    // desktop without a watcher gets its first false.
    watcher_watch_ = g_bus_watch_name_on_connection(bus_, kWatcherName,
                                                    G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                    on_watcher_appeared, on_watcher_vanished,
                                                    this, nullptr);
}

// The menu's entries, as the host draws them.
void StatusNotifierItem::export_menu() {
    menu_root_ = dbusmenu_menuitem_new();
    for (const TrayMenuItem& entry : spec_.menu) {
        DbusmenuMenuitem* item = dbusmenu_menuitem_new();
        dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, entry.label.c_str());
        dbusmenu_menuitem_property_set_bool(item, DBUSMENU_MENUITEM_PROP_ENABLED, entry.enabled);
        // The item owns this copy of the id and frees it with itself; on_menu_item reads it back
        // by the same key.
        g_object_set_data_full(G_OBJECT(item), "daredove-id", g_strdup(entry.id.c_str()), g_free);
        g_signal_connect(item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(on_menu_item),
                         this);
        dbusmenu_menuitem_child_append(menu_root_, item);
        // The root took its own reference in the append, so the one from creation is dropped.
        g_object_unref(item);
    }
    menu_server_ = dbusmenu_server_new(kMenuPath);
    dbusmenu_server_set_root(menu_server_, menu_root_);
}

void StatusNotifierItem::on_name_acquired(GDBusConnection*, const gchar*, gpointer data) {
    auto* self = static_cast<StatusNotifierItem*>(data);
    self->name_acquired_ = true;
    if (self->watcher_present_) self->try_registration();
}

void StatusNotifierItem::on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*,
                                             gpointer data) {
    auto* self = static_cast<StatusNotifierItem*>(data);
    self->watcher_present_ = true;
    // Each appearance grants the full count again, whatever an earlier watcher used up.
    self->attempts_left_ = kRegistrationAttempts;
    if (self->name_acquired_) self->try_registration();
}

void StatusNotifierItem::on_watcher_vanished(GDBusConnection*, const gchar*, gpointer data) {
    auto* self = static_cast<StatusNotifierItem*>(data);
    self->watcher_present_ = false;
    // The id is zeroed as the timer goes: left set, it would block try_registration and be removed
    // a second time by the destructor.
    if (self->retry_timer_) g_source_remove(std::exchange(self->retry_timer_, 0));
    self->set_registered(false);
}

// Spends one attempt and sends the call without waiting for the outcome, which
// on_registration_answer handles. Does nothing when no attempt is left or a retry is already due.
void StatusNotifierItem::try_registration() {
    if (attempts_left_ <= 0 || retry_timer_) return;
    --attempts_left_;
    g_dbus_connection_call(bus_, kWatcherName, kWatcherPath, kWatcherName,
                           "RegisterStatusNotifierItem", g_variant_new("(s)", bus_name_.c_str()),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, -1, cancellable_,
                           on_registration_answer, this);
}

void StatusNotifierItem::on_registration_answer(GObject* source, GAsyncResult* result,
                                                gpointer data) {
    GError* error = nullptr;
    GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (cancelled(error)) {
        g_error_free(error);
        return;
    }
    auto* self = static_cast<StatusNotifierItem*>(data);
    if (answer) {
        g_variant_unref(answer);
        self->set_registered(true);
        return;
    }
    g_printerr("[zone de notification] icône refusée : %s\n", error->message);
    g_error_free(error);
    // With 4 attempts, the first three refusals leave 3, 2 and 1, and each starts a 500 ms wait;
    // the fourth leaves 0 and only then is false told. A watcher that has gone ends the tries at
    // once.
    if (self->watcher_present_ && self->attempts_left_ > 0) {
        if (!self->retry_timer_) self->retry_timer_ = g_timeout_add(kRetryDelayMs, on_retry, self);
    } else {
        self->set_registered(false);
    }
}

gboolean StatusNotifierItem::on_retry(gpointer data) {
    auto* self = static_cast<StatusNotifierItem*>(data);
    // Cleared before the new try, since try_registration returns early while a timer id is set.
    self->retry_timer_ = 0;
    if (self->watcher_present_) self->try_registration();
    return G_SOURCE_REMOVE;
}

// Told once the first answer is known, then at each change.
void StatusNotifierItem::set_registered(bool registered) {
    // registered_ starts false, so a first false would look like no change; decided_ makes it
    // count. Of false, false, true, the handler hears the first and the third.
    const bool news = !decided_ || registered != registered_;
    decided_ = true;
    registered_ = registered;
    if (news && spec_.on_registration) spec_.on_registration(registered);
}

void StatusNotifierItem::on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar* method, GVariant*,
                                   GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<StatusNotifierItem*>(data);
    const std::string_view name = method;
    // Answered first: a handler may show a window or a menu, and the host waits on the answer.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (name == "Activate") {
        run(self->spec_.on_activate);
    } else if (name == "SecondaryActivate") {
        run(self->spec_.on_secondary_activate);
    } else if (name == "ContextMenu") {
        run(self->spec_.on_context_menu);
    }
}

GVariant* StatusNotifierItem::on_property(GDBusConnection*, const gchar*, const gchar*,
                                          const gchar*, const gchar* property, GError**,
                                          gpointer data) {
    auto* self = static_cast<StatusNotifierItem*>(data);
    const std::string_view name = property;
    const StatusNotifierItemSpec& spec = self->spec_;
    if (name == "Category") return g_variant_new_string("ApplicationStatus");
    if (name == "Id") return g_variant_new_string(spec.id.c_str());
    if (name == "Title") return g_variant_new_string(spec.title.c_str());
    if (name == "Status") return g_variant_new_string("Active");
    if (name == "WindowId") return g_variant_new_int32(0);
    if (name == "IconName") return g_variant_new_string(spec.icon_name.c_str());
    if (name == "IconThemePath") return g_variant_new_string(spec.icon_theme_path.c_str());
    if (name == "ToolTip") {
        // An empty array has no element to take its type from, so (iiay) is given and the built
        // value passed through @.
        return g_variant_new("(s@a(iiay)ss)", spec.icon_name.c_str(),
                             g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0),
                             spec.title.c_str(), "");
    }
    if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (name == "Menu") return g_variant_new_object_path(kMenuPath);
    return g_variant_new_string("");  // the overlay and attention icons: none
}

void StatusNotifierItem::on_menu_item(DbusmenuMenuitem* item, guint, gpointer data) {
    auto* self = static_cast<StatusNotifierItem*>(data);
    const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "daredove-id"));
    if (id && self->spec_.on_menu) self->spec_.on_menu(id);
}

}  // namespace daredove
