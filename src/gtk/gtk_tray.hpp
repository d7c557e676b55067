// The tray icon as a StatusNotifier item (libayatana-appindicator), which falls back to a
// status icon by itself when no tray host runs.
#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <memory>

#include "shell/shell_error.hpp"
#include "shell/tray.hpp"

typedef struct _AppIndicator AppIndicator;

namespace daredove {

class GtkTray {
public:
    static ShellResult<std::unique_ptr<GtkTray>> create(TraySpec spec,
                                                        const std::filesystem::path& icon_folder);
    ~GtkTray();

private:
    GtkTray() = default;
    static void on_item_activate(GtkMenuItem* item, gpointer self);

    TraySpec spec_;
    AppIndicator* indicator_ = nullptr;
    GtkWidget* menu_ = nullptr;
};

}  // namespace daredove
