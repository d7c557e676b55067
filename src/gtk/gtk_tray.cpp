#include "gtk/gtk_tray.hpp"

#include <dlfcn.h>
#include <libayatana-appindicator/app-indicator.h>

#include <string_view>

#include "lib/fs.hpp"

namespace daredove {
namespace {

// The indicator library and the libraries it brings are loaded when the tray is made, not at
// the program's start, so they stay off the way to the window's first screen.
struct IndicatorLibrary {
    decltype(&app_indicator_new_with_path) new_with_path = nullptr;
    decltype(&app_indicator_set_title) set_title = nullptr;
    decltype(&app_indicator_set_menu) set_menu = nullptr;
    decltype(&app_indicator_set_secondary_activate_target) set_secondary_activate_target = nullptr;
    decltype(&app_indicator_set_status) set_status = nullptr;
};

template <typename Function>
bool bind(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// Never closed, as a linked library would be; a later call gets the same library back.
ShellResult<IndicatorLibrary> load_indicator_library() {
    void* library = dlopen("libayatana-appindicator3.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!library) return shell_fail(std::string("bibliothèque de la zone de notification introuvable : ") + dlerror());
    IndicatorLibrary functions;
    if (bind(library, "app_indicator_new_with_path", functions.new_with_path) &&
        bind(library, "app_indicator_set_title", functions.set_title) &&
        bind(library, "app_indicator_set_menu", functions.set_menu) &&
        bind(library, "app_indicator_set_secondary_activate_target",
             functions.set_secondary_activate_target) &&
        bind(library, "app_indicator_set_status", functions.set_status)) {
        return functions;
    }
    return shell_fail("bibliothèque de la zone de notification incomplète");
}

}  // namespace

ShellResult<std::unique_ptr<GtkTray>> GtkTray::create(TraySpec spec,
                                                      const std::filesystem::path& icon_folder) {
    const auto indicator = load_indicator_library();
    if (!indicator) return shell_fail(indicator.error());
    std::unique_ptr<GtkTray> tray(new GtkTray());
    tray->spec_ = std::move(spec);

    // The indicator takes its icon by name from a folder: write ours there.
    std::string icon_name = "brisel-daredove";
    std::string theme_path;
    if (tray->spec_.icon) {
        std::error_code error;
        std::filesystem::create_directories(icon_folder, error);
        // The tray's host reads the file by name whenever it likes, one left by an earlier
        // start too: it is replaced whole, never written in place.
        const auto& png = tray->spec_.icon->png;
        const auto written = write_file_atomically(
            icon_folder / (icon_name + ".png"),
            std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
        if (written) theme_path = icon_folder.string();
    }
    tray->indicator_ = indicator->new_with_path(
        "brisel-daredove", theme_path.empty() ? "" : icon_name.c_str(),
        APP_INDICATOR_CATEGORY_APPLICATION_STATUS, theme_path.empty() ? nullptr : theme_path.c_str());
    if (!tray->indicator_) return shell_fail("impossible de créer l'icône de la zone de notification");
    indicator->set_title(tray->indicator_, tray->spec_.tooltip.c_str());

    tray->menu_ = gtk_menu_new();
    g_object_ref_sink(tray->menu_);
    GtkWidget* first = nullptr;
    for (const TrayMenuItem& entry : tray->spec_.menu) {
        GtkWidget* item = gtk_menu_item_new_with_label(entry.label.c_str());
        if (!item) return shell_fail("impossible de créer l'entrée de menu " + entry.id);
        gtk_widget_set_sensitive(item, entry.enabled);
        g_object_set_data_full(G_OBJECT(item), "daredove-id", g_strdup(entry.id.c_str()), g_free);
        g_signal_connect(item, "activate", G_CALLBACK(on_item_activate), tray.get());
        gtk_menu_shell_append(GTK_MENU_SHELL(tray->menu_), item);
        gtk_widget_show(item);
        if (!first) first = item;
    }
    indicator->set_menu(tray->indicator_, GTK_MENU(tray->menu_));
    // The protocol opens the menu on a primary click; the secondary (middle) click acts as the
    // first entry, which brings the window back.
    if (first) indicator->set_secondary_activate_target(tray->indicator_, first);
    indicator->set_status(tray->indicator_, APP_INDICATOR_STATUS_ACTIVE);
    return tray;
}

GtkTray::~GtkTray() {
    if (indicator_) g_object_unref(indicator_);
    if (menu_) g_object_unref(menu_);
}

void GtkTray::on_item_activate(GtkMenuItem* item, gpointer self) {
    auto* tray = static_cast<GtkTray*>(self);
    const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "daredove-id"));
    if (id && tray->spec_.on_menu) tray->spec_.on_menu(id);
}

}  // namespace daredove
