// The running desktop shell as the launcher sees it: its windows, the event bus, the opener,
// the tray, the main thread and the exit of the event loop.
#pragma once

#include <functional>
#include <string_view>

#include "shell/events.hpp"
#include "shell/opener.hpp"
#include "shell/shell_error.hpp"
#include "shell/tray.hpp"
#include "shell/window.hpp"

namespace daredove {

class Shell {
public:
    virtual ~Shell() = default;

    // A window by label, or nullptr. Main thread.
    virtual Window* window(std::string_view label) = 0;
    // Builds the tray icon with its menu. Main thread.
    virtual ShellResult<void> create_tray(TraySpec spec) = 0;
    // Whether a tray host shows the tray icon now (false before it is built). Main thread.
    virtual bool tray_on_screen() const = 0;
    // Ends the event loop with this exit code. Any thread; returns false when the request could
    // not be delivered.
    virtual bool request_exit(int code) = 0;
    // Runs the task on the main thread, soon. Any thread.
    virtual void run_on_main(std::function<void()> task) = 0;

    virtual Opener& opener() = 0;
    virtual EventBus& events() = 0;
};

}  // namespace daredove
