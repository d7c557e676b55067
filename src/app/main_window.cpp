/*
 * Keeps the main window within reach of the tray and decides what closing it does. Tray events
 * lead to show_main_window or to an exit, while the close handler hides or minimises the window.
 * Both sides share one ClosedWithoutTray: the close handler records that it minimised for want of
 * a tray, and the tray reads this once it appears.
 */
#include "app/main_window.hpp"

#include <algorithm>
#include <cstdlib>

namespace daredove {

void show_main_window(const AppHandle& app) {
    Window* window = app.shell().window(main_window_label);
    if (!window) return;
    (void)window->unminimize();
    (void)window->show();
    (void)window->set_focus();
}

void on_tray_icon_event(const AppHandle& app, const TrayIconEvent& event) {
    if (event.kind == TrayIconEvent::Kind::Click && event.button == MouseButton::Left &&
        event.state == ButtonState::Up) {
        show_main_window(app);
    }
}

void on_tray_menu_event(const AppHandle& app, const std::string& id) {
    if (id == "open") {
        show_main_window(app);
    } else if (id == "quit") {
        // When the shell does not take the exit request, the process is ended directly.
        if (!app.shell().request_exit(0)) std::exit(0);
    }
}

TraySpec build_tray_spec(const AppHandle& app, std::shared_ptr<ClosedWithoutTray> closed) {
    TraySpec spec;
    spec.id = "main";
    spec.tooltip = "Brisel Daredove";
    spec.icon = app.context().default_window_icon;
    spec.menu = {{"open", "Ouvrir le Brisel Daredove", true}, {"quit", "Quitter", true}};
    // The left click is left to on_tray_icon_event, which shows the window.
    spec.menu_on_left_click = false;
    spec.on_menu = [app](const std::string& id) { on_tray_menu_event(app, id); };
    spec.on_icon = [app](const TrayIconEvent& event) { on_tray_icon_event(app, event); };
    if (closed) {
        spec.on_appeared = [app, closed] {
            Window* window = app.shell().window(main_window_label);
            // A window the user has restored in the meantime stays on screen. The flag is cleared
            // either way, so a later minimise by the user is not mistaken for a close.
            if (closed->minimized && window && window->is_minimized()) (void)window->hide();
            closed->minimized = false;
        };
    }
    return spec;
}

CloseDecision on_main_window_close(bool keep_in_tray) {
    return keep_in_tray ? CloseDecision::Prevent : CloseDecision::Close;
}

void register_main_window_handler(const AppHandle& app, Window& window,
                                  std::function<bool()> keep_in_tray,
                                  std::shared_ptr<ClosedWithoutTray> closed) {
    window.set_close_handler([app, keep_in_tray = std::move(keep_in_tray), closed] {
        CloseDecision decision = on_main_window_close(keep_in_tray());
        // Looked up at each close rather than captured by reference, so the handler copes with a
        // window that is gone.
        Window* main = app.shell().window(main_window_label);
        if (decision == CloseDecision::Prevent && main) {
            // A hidden window with no tray icon on screen could only come back by a new launch.
            const bool tray = app.shell().tray_on_screen();
            (void)(tray ? main->hide() : main->minimize());
            // Written at each prevented close, so a close that hides the window also clears a flag
            // left by an earlier one.
            if (closed) closed->minimized = !tray;
        }
        return decision;
    });
}

bool has_minimized_arg(const std::vector<std::string>& arguments) {
    return std::ranges::find(arguments, "--minimized") != arguments.end();
}

bool launched_by_startup_task() { return false; }

}  // namespace daredove
