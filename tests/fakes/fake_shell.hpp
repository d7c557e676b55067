// In-memory shell for tests: records what the launcher asks of the window, the tray, the opener
// and the event loop, and runs main-thread tasks when asked.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/shell.hpp"

namespace daredove {

// A window made of plain public flags. A test sets them up or reads them directly, and the
// requests made through the Window interface change them and leave their names in `requests`.
// Nothing here locks, so use it from one thread at a time.
class FakeWindow final : public Window {
public:
    explicit FakeWindow(std::string label) : label_(std::move(label)) {}

    const std::string& label() const override { return label_; }
    ShellResult<void> show() override { return act("show", [&] { visible = true; }); }
    ShellResult<void> hide() override { return act("hide", [&] { visible = false; }); }
    ShellResult<void> minimize() override { return act("minimize", [&] { minimized = true; }); }
    ShellResult<void> unminimize() override {
        return act("unminimize", [&] { minimized = false; });
    }
    ShellResult<void> set_focus() override { return act("set_focus", [&] { focused = true; }); }
    ShellResult<void> toggle_maximize() override {
        return act("toggle_maximize", [&] { maximized = !maximized; });
    }
    ShellResult<void> close() override;
    ShellResult<void> start_dragging() override { return act("start_dragging", [] {}); }
    ShellResult<void> set_zoom(double factor) override {
        return act("set_zoom", [&] { zoom = factor; });
    }
    bool is_visible() const override { return visible; }
    bool is_minimized() const override { return minimized; }
    bool is_maximized() const override { return maximized; }
    void set_close_handler(std::function<CloseDecision()> handler) override {
        close_handler = std::move(handler);
    }

    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool focused = false;
    bool closed = false;
    double zoom = 1.0;
    // Requests, in order.
    std::vector<std::string> requests;
    // Requests named here fail with "échec".
    std::vector<std::string> failing;
    // Asked on each close(); while it is empty, a close goes through.
    std::function<CloseDecision()> close_handler;

private:
    // Shared path of the simple requests: record, then fail or apply. A failing request is
    // therefore listed in `requests` too, but leaves the flags as they were. With "show" in
    // `failing`, show() returns an error and `visible` keeps its value.
    template <typename F>
    ShellResult<void> act(const std::string& request, F&& effect) {
        requests.push_back(request);
        for (const auto& name : failing) {
            if (name == request) return shell_fail("échec");
        }
        effect();
        return {};
    }

    std::string label_;
};

class FakeOpener final : public Opener {
public:
    ShellResult<void> open_url(std::string_view url) override;
    ShellResult<void> open_path(const std::filesystem::path& folder) override;

    // URLs and folders share this list, in the order they were opened.
    std::vector<std::string> opened;
};

// Joins the fake window, opener and tray to a real EventBus, whose page sink is redirected into a
// list of scripts.
class FakeShell final : public Shell {
public:
    FakeShell();

    Window* window(std::string_view label) override;
    ShellResult<void> create_tray(TraySpec spec) override;
    // Needs both a tray built by create_tray() and a host that shows it, so a test can clear
    // `tray_shown` to act as a desktop without a tray area.
    bool tray_on_screen() const override { return tray.has_value() && tray_shown; }
    bool request_exit(int code) override;
    void run_on_main(std::function<void()> task) override;
    Opener& opener() override { return opener_; }
    EventBus& events() override { return events_; }

    // Runs the queued main-thread tasks, also those they queue.
    void run_pending();
    // Scripts the page would have run, in order.
    std::vector<std::string> page_scripts();

    // Exists from the start under the label "main", not yet visible. window() accepts a null
    // pointer here and then finds nothing.
    std::unique_ptr<FakeWindow> main_window = std::make_unique<FakeWindow>("main");
    std::optional<TraySpec> tray;
    // When set, create_tray() fails with this text and leaves `tray` untouched.
    std::optional<std::string> tray_error;
    // Whether a host shows the built tray.
    bool tray_shown = true;
    // Empty until an exit is requested; a later request overwrites the code.
    std::optional<int> exit_code;
    FakeOpener& opener_state() { return opener_; }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    std::vector<std::string> scripts_;
    FakeOpener opener_;
    // Declared after the mutex and the script list that its page sink writes to, so it is
    // destroyed before them.
    EventBus events_;
};

}  // namespace daredove
