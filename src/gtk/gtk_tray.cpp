#include "gtk/gtk_tray.hpp"

#include <dlfcn.h>
#include <libayatana-appindicator/app-indicator.h>

#include <string_view>
#include <utility>

#include "lib/fs.hpp"

namespace daredove {

// The indicator library and the libraries it brings are loaded when the tray is made, not at
// the program's start, so they stay off the way to the window's first screen.
struct IndicatorLibrary {
    decltype(&app_indicator_new_with_path) new_with_path = nullptr;
    decltype(&app_indicator_set_title) set_title = nullptr;
    decltype(&app_indicator_set_menu) set_menu = nullptr;
    decltype(&app_indicator_set_secondary_activate_target) set_secondary_activate_target = nullptr;
    decltype(&app_indicator_set_status) set_status = nullptr;
};

namespace {

template <typename Function>
bool bind(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// Never closed, as a linked library would be; a later call gets the same library back.
ShellResult<IndicatorLibrary> load_indicator_library() {
    void* library = dlopen("libayatana-appindicator3.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return shell_fail(std::string("bibliothèque de la zone de notification introuvable : ") +
                          dlerror());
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

// The indicator can miss a tray host that is already running: as it is made, it asks for the
// session bus twice, once to watch for the host and once for itself, and when the host's answer
// comes first it has no connection to answer with, and never registers. A host may also refuse
// an item while it starts. An item that a running host has not taken within this time is made
// anew, a few times at most.
constexpr guint kRegistrationPatienceMs = 2000;
constexpr int kRemakes = 3;
constexpr char kHostName[] = "org.kde.StatusNotifierWatcher";
// The item's identifier, and the name of its icon in the icon folder.
constexpr char kItemId[] = "brisel-daredove";
constexpr char kIconName[] = "brisel-daredove";

}  // namespace

ShellResult<std::unique_ptr<GtkTray>> GtkTray::create(TraySpec spec,
                                                      const std::filesystem::path& icon_folder) {
    auto library = load_indicator_library();
    if (!library) return shell_fail(library.error());
    std::unique_ptr<GtkTray> tray(new GtkTray());
    tray->library_ = std::make_unique<IndicatorLibrary>(*library);
    tray->spec_ = std::move(spec);

    // The indicator takes its icon by name from a folder: write ours there.
    if (tray->spec_.icon) {
        std::error_code error;
        std::filesystem::create_directories(icon_folder, error);
        // The tray's host reads the file by name whenever it likes, one left by an earlier
        // start too: it is replaced whole, never written in place.
        const auto& png = tray->spec_.icon->png;
        const auto written = write_file_atomically(
            icon_folder / (std::string(kIconName) + ".png"),
            std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
        if (written) tray->theme_path_ = icon_folder.string();
    }

    if (auto made = tray->make_indicator(); !made) return shell_fail(made.error());
    tray->host_watch_ =
        g_bus_watch_name(G_BUS_TYPE_SESSION, kHostName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                         on_host_appeared, on_host_vanished, tray.get(), nullptr);
    return tray;
}

ShellResult<void> GtkTray::make_indicator() {
    // Each indicator gets a menu of its own: the library's menu server keeps its state on the
    // menu's widgets.
    menu_ = gtk_menu_new();
    g_object_ref_sink(menu_);
    first_item_ = nullptr;
    for (const TrayMenuItem& entry : spec_.menu) {
        GtkWidget* item = gtk_menu_item_new_with_label(entry.label.c_str());
        if (!item) return shell_fail("impossible de créer l'entrée de menu " + entry.id);
        gtk_widget_set_sensitive(item, entry.enabled);
        g_object_set_data_full(G_OBJECT(item), "daredove-id", g_strdup(entry.id.c_str()), g_free);
        g_signal_connect(item, "activate", G_CALLBACK(on_item_activate), this);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu_), item);
        gtk_widget_show(item);
        if (!first_item_) first_item_ = item;
    }
    const bool themed = !theme_path_.empty();
    indicator_ = library_->new_with_path(kItemId, themed ? kIconName : "",
                                         APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
                                         themed ? theme_path_.c_str() : nullptr);
    if (!indicator_) return shell_fail("impossible de créer l'icône de la zone de notification");
    registered_ = false;
    g_signal_connect(indicator_, "connection-changed", G_CALLBACK(on_connection_changed), this);
    library_->set_title(indicator_, spec_.tooltip.c_str());
    library_->set_menu(indicator_, GTK_MENU(menu_));
    // The protocol opens the menu on a primary click; the secondary (middle) click acts as the
    // first entry, which brings the window back.
    if (first_item_) library_->set_secondary_activate_target(indicator_, first_item_);
    library_->set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
    return {};
}

void GtkTray::drop_indicator() {
    if (indicator_) {
        g_signal_handlers_disconnect_by_data(indicator_, this);
        GWeakRef left;
        g_weak_ref_init(&left, indicator_);
        g_object_unref(std::exchange(indicator_, nullptr));
        if (auto* held = static_cast<GObject*>(g_weak_ref_get(&left))) {
            // One that missed its host holds a reference to itself that it never drops, and
            // with it the item's objects on the bus, which the next one needs: it is disposed
            // now. The reference taken here is kept, since the library's disposal must not run
            // a second time.
            g_object_run_dispose(held);
        }
        g_weak_ref_clear(&left);
    }
    if (menu_) g_object_unref(std::exchange(menu_, nullptr));
    first_item_ = nullptr;
}

GtkTray::~GtkTray() {
    stop_expecting();
    if (host_watch_) g_bus_unwatch_name(host_watch_);
    drop_indicator();
}

void GtkTray::expect_registration() {
    stop_expecting();
    if (!registered_)
        overdue_timer_ = g_timeout_add(kRegistrationPatienceMs, on_registration_overdue, this);
}

void GtkTray::stop_expecting() {
    if (overdue_timer_) g_source_remove(std::exchange(overdue_timer_, 0));
}

void GtkTray::on_item_activate(GtkMenuItem* item, gpointer self) {
    auto* tray = static_cast<GtkTray*>(self);
    const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "daredove-id"));
    if (id && tray->spec_.on_menu) tray->spec_.on_menu(id);
}

void GtkTray::on_connection_changed(AppIndicator*, gboolean connected, gpointer self) {
    auto* tray = static_cast<GtkTray*>(self);
    tray->registered_ = connected;
    if (connected) tray->stop_expecting();
}

void GtkTray::on_host_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
    auto* tray = static_cast<GtkTray*>(self);
    tray->remakes_left_ = kRemakes;
    tray->expect_registration();
}

void GtkTray::on_host_vanished(GDBusConnection*, const gchar*, gpointer self) {
    static_cast<GtkTray*>(self)->stop_expecting();
}

gboolean GtkTray::on_registration_overdue(gpointer self) {
    auto* tray = static_cast<GtkTray*>(self);
    tray->overdue_timer_ = 0;
    if (tray->registered_ || tray->remakes_left_ <= 0) return G_SOURCE_REMOVE;
    --tray->remakes_left_;
    tray->drop_indicator();
    if (tray->make_indicator()) tray->expect_registration();
    return G_SOURCE_REMOVE;
}

}  // namespace daredove
