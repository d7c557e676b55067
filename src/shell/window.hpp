// A top-level window of the shell with its one web view (both share the window's label).
// Every member runs on the main thread.
#pragma once

#include <functional>
#include <string>

#include "shell/shell_error.hpp"

namespace daredove {

// What the close handler decides when the user or the page asks the window to close.
enum class CloseDecision { Close, Prevent };

class Window {
public:
    virtual ~Window() = default;

    virtual const std::string& label() const = 0;

    virtual ShellResult<void> show() = 0;
    virtual ShellResult<void> hide() = 0;
    virtual ShellResult<void> minimize() = 0;
    virtual ShellResult<void> unminimize() = 0;
    virtual ShellResult<void> set_focus() = 0;
    virtual ShellResult<void> toggle_maximize() = 0;
    // Asks the window to close; the close handler may prevent it.
    virtual ShellResult<void> close() = 0;
    // Starts moving the window with the pointer whose button is held; nothing once it is up.
    virtual ShellResult<void> start_dragging() = 0;
    // The web view's zoom factor (1.0 is 100 %).
    virtual ShellResult<void> set_zoom(double factor) = 0;

    virtual bool is_visible() const = 0;
    virtual bool is_minimized() const = 0;
    virtual bool is_maximized() const = 0;

    // Called for every close request before the window closes.
    virtual void set_close_handler(std::function<CloseDecision()> handler) = 0;
};

}  // namespace daredove
