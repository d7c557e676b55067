// The tray icon as a StatusNotifier item of our own on the session bus: its properties, the
// clicks a host passes on (a primary click is `Activate`, never the menu: `ItemIsMenu` is false),
// its menu exported over com.canonical.dbusmenu, and its registration with the watcher, made again
// whenever a watcher appears (a panel that starts again) and tried again when one refuses it.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/tray.hpp"

typedef struct _DbusmenuServer DbusmenuServer;
typedef struct _DbusmenuMenuitem DbusmenuMenuitem;

namespace daredove {

struct StatusNotifierItemSpec {
    std::string id;
    std::string title;
    // The icon's name in `icon_theme_path` (empty: no icon of our own).
    std::string icon_name;
    std::string icon_theme_path;
    std::vector<TrayMenuItem> menu;
    // All run on the main thread.
    std::function<void()> on_activate;            // primary click
    std::function<void()> on_secondary_activate;  // middle click
    std::function<void()> on_context_menu;        // a host that draws no menu of its own
    std::function<void(const std::string& item_id)> on_menu;
    // The item was taken by a watcher (true) or is with none (false): told once known, then at
    // each change.
    std::function<void(bool registered)> on_registration;
};

class StatusNotifierItem {
public:
    explicit StatusNotifierItem(StatusNotifierItemSpec spec);
    ~StatusNotifierItem();
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    bool registered() const { return registered_; }

private:
    void on_bus(GDBusConnection* bus);
    void export_menu();
    void try_registration();
    void set_registered(bool registered);

    static void on_bus_ready(GObject* source, GAsyncResult* result, gpointer self);
    static void on_name_acquired(GDBusConnection* bus, const gchar* name, gpointer self);
    static void on_watcher_appeared(GDBusConnection* bus, const gchar* name, const gchar* owner,
                                    gpointer self);
    static void on_watcher_vanished(GDBusConnection* bus, const gchar* name, gpointer self);
    static void on_registration_answer(GObject* source, GAsyncResult* result, gpointer self);
    static gboolean on_retry(gpointer self);
    static void on_method(GDBusConnection* bus, const gchar* sender, const gchar* path,
                          const gchar* interface, const gchar* method, GVariant* parameters,
                          GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* on_property(GDBusConnection* bus, const gchar* sender, const gchar* path,
                                 const gchar* interface, const gchar* property, GError** error,
                                 gpointer self);
    static void on_menu_item(DbusmenuMenuitem* item, guint timestamp, gpointer self);

    StatusNotifierItemSpec spec_;
    std::string bus_name_;
    GCancellable* cancellable_ = nullptr;
    GDBusConnection* bus_ = nullptr;
    GDBusNodeInfo* interface_info_ = nullptr;
    guint object_id_ = 0;
    guint name_id_ = 0;
    guint watcher_watch_ = 0;
    guint retry_timer_ = 0;
    DbusmenuServer* menu_server_ = nullptr;
    DbusmenuMenuitem* menu_root_ = nullptr;
    bool name_acquired_ = false;
    bool watcher_present_ = false;
    bool registered_ = false;
    bool decided_ = false;
    int attempts_left_ = 0;
};

}  // namespace daredove
