// The tray icon: a StatusNotifier item of our own while a watcher takes it, else an XEmbed
// status icon (trayer, older panels). On both a primary click brings the window back (the
// spec's `on_icon`) and the secondary one opens the menu.
#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <memory>
#include <string>

#include "gtk/status_notifier_item.hpp"
#include "shell/shell_error.hpp"
#include "shell/tray.hpp"

namespace daredove {

class GtkTray {
public:
    static ShellResult<std::unique_ptr<GtkTray>> create(TraySpec spec,
                                                        const std::filesystem::path& icon_folder);
    ~GtkTray();

    // Whether a tray host shows the icon now.
    bool on_screen() const;

private:
    GtkTray() = default;
    void make_menu();
    void make_item();
    void on_item_registration(bool registered);
    void show_status_icon(bool shown);
    void popup_menu();
    void click(MouseButton button);
    void tell_if_on_screen();

    static void on_menu_entry(GtkMenuItem* item, gpointer self);
    static void on_status_icon_activate(GtkStatusIcon* icon, gpointer self);
    static void on_status_icon_popup(GtkStatusIcon* icon, guint button, guint time, gpointer self);
    static void on_status_icon_embedded(GObject* icon, GParamSpec* property, gpointer self);

    TraySpec spec_;
    std::filesystem::path icon_file_;
    GtkWidget* menu_ = nullptr;
    std::unique_ptr<StatusNotifierItem> item_;
    GtkStatusIcon* status_icon_ = nullptr;
    bool was_on_screen_ = false;
};

}  // namespace daredove
