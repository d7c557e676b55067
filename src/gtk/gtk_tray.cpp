#include "gtk/gtk_tray.hpp"

#include <string_view>
#include <utility>

#include "lib/fs.hpp"

namespace daredove {

namespace {

// The item's identifier, and the name of its icon in the icon folder.
constexpr char kItemId[] = "brisel-daredove";
constexpr char kIconName[] = "brisel-daredove";

}  // namespace

ShellResult<std::unique_ptr<GtkTray>> GtkTray::create(TraySpec spec,
                                                      const std::filesystem::path& icon_folder) {
    std::unique_ptr<GtkTray> tray(new GtkTray());
    tray->spec_ = std::move(spec);

    // Hosts take the icon by name from a folder: write ours there.
    if (tray->spec_.icon && !icon_folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(icon_folder, error);
        // The tray's host reads the file by name whenever it likes, one left by an earlier
        // start too: it is replaced whole, never written in place.
        const auto& png = tray->spec_.icon->png;
        const auto file = icon_folder / (std::string(kIconName) + ".png");
        const auto written = write_file_atomically(
            file, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
        if (written) tray->icon_file_ = file;
    }
    tray->make_menu();
    tray->make_item();
    return tray;
}

GtkTray::~GtkTray() {
    item_.reset();
    if (status_icon_) {
        g_signal_handlers_disconnect_by_data(status_icon_, this);
        g_object_unref(status_icon_);
    }
    if (menu_) {
        gtk_widget_destroy(menu_);
        g_object_unref(menu_);
    }
}

// The menu shown by the status icon, and by hosts that ask the item to show its own.
void GtkTray::make_menu() {
    menu_ = gtk_menu_new();
    g_object_ref_sink(menu_);
    for (const TrayMenuItem& entry : spec_.menu) {
        GtkWidget* item = gtk_menu_item_new_with_label(entry.label.c_str());
        gtk_widget_set_sensitive(item, entry.enabled);
        g_object_set_data_full(G_OBJECT(item), "daredove-id", g_strdup(entry.id.c_str()), g_free);
        g_signal_connect(item, "activate", G_CALLBACK(on_menu_entry), this);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu_), item);
        gtk_widget_show(item);
    }
}

void GtkTray::make_item() {
    StatusNotifierItemSpec item;
    item.id = kItemId;
    item.title = spec_.tooltip;
    if (!icon_file_.empty()) {
        item.icon_name = kIconName;
        item.icon_theme_path = icon_file_.parent_path().string();
    }
    item.menu = spec_.menu;
    item.on_activate = [this] { click(MouseButton::Left); };
    // The middle click acts as the first entry, which brings the window back.
    item.on_secondary_activate = [this] {
        if (!spec_.menu.empty() && spec_.on_menu) spec_.on_menu(spec_.menu.front().id);
    };
    item.on_context_menu = [this] { popup_menu(); };
    item.on_menu = [this](const std::string& id) {
        if (spec_.on_menu) spec_.on_menu(id);
    };
    item.on_registration = [this](bool registered) { on_item_registration(registered); };
    item_ = std::make_unique<StatusNotifierItem>(std::move(item));
}

// A left click as the host reports it: pressed and released.
void GtkTray::click(MouseButton button) {
    if (!spec_.on_icon) return;
    TrayIconEvent event;
    event.kind = TrayIconEvent::Kind::Click;
    event.button = button;
    event.state = ButtonState::Up;
    spec_.on_icon(event);
}

void GtkTray::popup_menu() { gtk_menu_popup_at_pointer(GTK_MENU(menu_), nullptr); }

void GtkTray::on_item_registration(bool registered) {
    // With no watcher to take the item, an XEmbed tray may still show the icon.
    show_status_icon(!registered);
    tell_if_on_screen();
}

G_GNUC_BEGIN_IGNORE_DEPRECATIONS
void GtkTray::show_status_icon(bool shown) {
    if (!shown) {
        if (status_icon_) gtk_status_icon_set_visible(status_icon_, FALSE);
        return;
    }
    if (!status_icon_) {
        status_icon_ = icon_file_.empty() ? gtk_status_icon_new_from_icon_name("application-x-executable")
                                          : gtk_status_icon_new_from_file(icon_file_.c_str());
        gtk_status_icon_set_tooltip_text(status_icon_, spec_.tooltip.c_str());
        gtk_status_icon_set_title(status_icon_, spec_.tooltip.c_str());
        g_signal_connect(status_icon_, "activate", G_CALLBACK(on_status_icon_activate), this);
        g_signal_connect(status_icon_, "popup-menu", G_CALLBACK(on_status_icon_popup), this);
        g_signal_connect(status_icon_, "notify::embedded", G_CALLBACK(on_status_icon_embedded),
                         this);
    }
    gtk_status_icon_set_visible(status_icon_, TRUE);
}

bool GtkTray::on_screen() const {
    if (item_ && item_->registered()) return true;
    return status_icon_ && gtk_status_icon_get_visible(status_icon_) &&
           gtk_status_icon_is_embedded(status_icon_);
}
G_GNUC_END_IGNORE_DEPRECATIONS

void GtkTray::tell_if_on_screen() {
    const bool now = on_screen();
    if (now && !was_on_screen_ && spec_.on_appeared) spec_.on_appeared();
    was_on_screen_ = now;
}

void GtkTray::on_menu_entry(GtkMenuItem* item, gpointer self) {
    auto* tray = static_cast<GtkTray*>(self);
    const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "daredove-id"));
    if (id && tray->spec_.on_menu) tray->spec_.on_menu(id);
}

void GtkTray::on_status_icon_activate(GtkStatusIcon*, gpointer self) {
    static_cast<GtkTray*>(self)->click(MouseButton::Left);
}

void GtkTray::on_status_icon_popup(GtkStatusIcon*, guint, guint, gpointer self) {
    static_cast<GtkTray*>(self)->popup_menu();
}

void GtkTray::on_status_icon_embedded(GObject*, GParamSpec*, gpointer self) {
    static_cast<GtkTray*>(self)->tell_if_on_screen();
}

}  // namespace daredove
