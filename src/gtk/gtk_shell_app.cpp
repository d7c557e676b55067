/*
 * Ties one GTK main loop to a main window, a bridge for the page's calls and an optional tray.
 * GtkPlatform initialises GTK and builds the app; run then creates the window, calls the setup
 * hook and blocks in the loop until request_exit stops it. Page scripts from the event bus and
 * exit requests go through post_to_main, so they reach the window and the exit code on the main
 * thread.
 */
#include "gtk/gtk_shell_app.hpp"

#include <gtk/gtk.h>

#include "gtk/embedded.hpp"
#include "gtk/main_thread.hpp"
#include "shell/single_instance.hpp"

namespace daredove {

GtkShellApp::GtkShellApp(const AppContext& context, GtkShellOptions options)
    : context_(context),
      options_(options),
      bridge_(*this, context.permissions,
              AppIdentity{context.product_name, context.package.version, context.identifier}) {
    // The open flag is read when the task runs, not when it is posted: a script whose turn comes
    // after the window has closed is dropped.
    events_.set_page_sink([this](std::string script) {
        post_to_main([this, script = std::move(script)] {
            if (main_window_open_) main_window_->run_script(script);
        });
    });
}

GtkShellApp::~GtkShellApp() { events_.set_page_sink(nullptr); }

void GtkShellApp::set_dispatch(Bridge::Dispatch dispatch) {
    bridge_.set_dispatch(std::move(dispatch));
}

int GtkShellApp::run(const std::function<ShellResult<void>()>& setup) {
    const IconImage* icon =
        context_.default_window_icon ? &*context_.default_window_icon : nullptr;
    main_window_ = std::make_unique<GtkMainWindow>(
        context_.main_window, context_.assets, icon, page_bridge_script(), bridge_, events_,
        options_.web_automation,
        [this] {
            // The last window is gone: the loop ends.
            main_window_open_ = false;
            request_exit(0);
        });
    // Set before the hook runs, so that setup can already reach the window through window().
    main_window_open_ = true;
    // Nothing else is dispatched until the hook returns: the loop is not running yet.
    if (auto result = setup(); !result) return 1;
    gtk_main();
    tray_.reset();  // the tray icon leaves with the event loop
    return exit_code_;
}

Window* GtkShellApp::window(std::string_view label) {
    if (main_window_open_ && main_window_->label() == label) return main_window_.get();
    return nullptr;
}

ShellResult<void> GtkShellApp::create_tray(TraySpec spec) {
    // Without an instance folder the path stays empty, and GtkTray then writes no icon file.
    auto folder = single_instance_folder();
    std::filesystem::path icons =
        folder ? *folder / (context_.identifier + "-icons") : std::filesystem::path();
    auto tray = GtkTray::create(std::move(spec), icons);
    if (!tray) return shell_fail(tray.error());
    tray_ = std::move(*tray);
    return {};
}

bool GtkShellApp::request_exit(int code) {
    post_to_main([this, code] {
        exit_code_ = code;
        // gtk_main_quit needs a running loop; outside one, only the code is kept.
        if (gtk_main_level() > 0) gtk_main_quit();
    });
    return true;
}

void GtkShellApp::run_on_main(std::function<void()> task) { post_to_main(std::move(task)); }

ShellResult<std::unique_ptr<ShellApp>> GtkPlatform::build(const AppContext& context) {
    // The names come before GTK's start, which derives the window class from the program name.
    g_set_prgname(context.package.package_name.c_str());
    g_set_application_name(context.product_name.c_str());
    if (!gtk_init_check(nullptr, nullptr)) return shell_fail("impossible d'ouvrir l'affichage");
    return std::unique_ptr<ShellApp>(new GtkShellApp(context, options_));
}

}  // namespace daredove
