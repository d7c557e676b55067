// The GTK application: the event loop, the main window, the tray, the opener and the bridge.
#pragma once

#include <memory>
#include <optional>

#include "app/startup.hpp"
#include "shell/bridge.hpp"
#include "gtk/gtk_main_window.hpp"
#include "gtk/gtk_opener.hpp"
#include "gtk/gtk_tray.hpp"

namespace daredove {

// How the shell is built. The shipped program keeps the defaults.
struct GtkShellOptions {
    // Lets a WebDriver session drive the page (test builds only).
    bool web_automation = false;
};

class GtkShellApp final : public ShellApp, public Shell {
public:
    GtkShellApp(const AppContext& context, GtkShellOptions options);
    ~GtkShellApp() override;

    // ShellApp
    Shell& shell() override { return *this; }
    void set_dispatch(Bridge::Dispatch dispatch) override;
    int run(const std::function<ShellResult<void>()>& setup) override;

    // Shell
    Window* window(std::string_view label) override;
    ShellResult<void> create_tray(TraySpec spec) override;
    bool tray_on_screen() const override { return tray_ && tray_->on_screen(); }
    bool request_exit(int code) override;
    void run_on_main(std::function<void()> task) override;
    Opener& opener() override { return opener_; }
    EventBus& events() override { return events_; }

private:
    const AppContext& context_;
    GtkShellOptions options_;
    EventBus events_;
    GtkOpener opener_;
    Bridge bridge_;
    std::unique_ptr<GtkMainWindow> main_window_;
    bool main_window_open_ = false;
    std::unique_ptr<GtkTray> tray_;
    int exit_code_ = 0;
};

class GtkPlatform final : public ShellPlatform {
public:
    explicit GtkPlatform(GtkShellOptions options = {}) : options_(options) {}
    ShellResult<std::unique_ptr<ShellApp>> build(const AppContext& context) override;

private:
    GtkShellOptions options_;
};

}  // namespace daredove
