// The tray icon as a StatusNotifier item (libayatana-appindicator), which falls back to a
// status icon by itself when no tray host runs, and is made anew when a running host has not
// taken it.
#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <memory>
#include <string>

#include "shell/shell_error.hpp"
#include "shell/tray.hpp"

typedef struct _AppIndicator AppIndicator;

namespace daredove {

struct IndicatorLibrary;

class GtkTray {
public:
    static ShellResult<std::unique_ptr<GtkTray>> create(TraySpec spec,
                                                        const std::filesystem::path& icon_folder);
    ~GtkTray();

private:
    GtkTray() = default;
    ShellResult<void> make_indicator();
    void drop_indicator();
    void expect_registration();
    void stop_expecting();
    static void on_item_activate(GtkMenuItem* item, gpointer self);
    static void on_connection_changed(AppIndicator* indicator, gboolean connected, gpointer self);
    static void on_host_appeared(GDBusConnection* bus, const gchar* name, const gchar* owner,
                                 gpointer self);
    static void on_host_vanished(GDBusConnection* bus, const gchar* name, gpointer self);
    static gboolean on_registration_overdue(gpointer self);

    TraySpec spec_;
    std::unique_ptr<IndicatorLibrary> library_;
    std::string theme_path_;
    AppIndicator* indicator_ = nullptr;
    GtkWidget* menu_ = nullptr;
    GtkWidget* first_item_ = nullptr;
    guint host_watch_ = 0;
    guint overdue_timer_ = 0;
    int remakes_left_ = 0;
    bool registered_ = false;
};

}  // namespace daredove
