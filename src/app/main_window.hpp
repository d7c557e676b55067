// The main window and the tray: bringing the window back, the close handler that keeps the
// launcher in the tray, the tray's icon and menu handlers, and the start-hidden tests.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_handle.hpp"

namespace daredove {

inline constexpr std::string_view main_window_label = "main";

// Un-minimises, shows and focuses the window "main"; each failure is ignored.
void show_main_window(const AppHandle& app);

// A left click, once released, shows the window; every other icon event is ignored.
void on_tray_icon_event(const AppHandle& app, const TrayIconEvent& event);
// "open" shows the window; "quit" ends the process with 0; other ids are ignored.
void on_tray_menu_event(const AppHandle& app, const std::string& id);

// Whether the close handler left the window minimised for want of a tray on screen; shared by
// the close handler and the tray.
struct ClosedWithoutTray {
    bool minimized = false;
};

// The tray icon "main" with its tooltip, the default window icon and the two menu entries. When
// a tray host comes to show it, a window that a close left minimised is hidden.
TraySpec build_tray_spec(const AppHandle& app,
                         std::shared_ptr<ClosedWithoutTray> closed = nullptr);

// The close handler's decision, read afresh at each close request.
CloseDecision on_main_window_close(bool keep_in_tray);
// Attaches the close handler: with `keepInTray` on, the close is prevented and the window hidden
// while a tray host shows the icon, else minimised, so that the window stays within reach.
void register_main_window_handler(const AppHandle& app, Window& window,
                                  std::function<bool()> keep_in_tray,
                                  std::shared_ptr<ClosedWithoutTray> closed = nullptr);

// Whether one of the arguments (the program path included) is exactly "--minimized".
bool has_minimized_arg(const std::vector<std::string>& arguments);
// Only a packaged app can be started as a startup task; this program never is one.
bool launched_by_startup_task();

}  // namespace daredove
