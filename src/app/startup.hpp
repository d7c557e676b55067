// The program's start-up: the single-instance guard, the managed states, the dispatcher and the
// setup hook, the application context built on its own thread, then the event loop.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_context.hpp"
#include "app/app_handle.hpp"
#include "shell/bridge.hpp"
#include "shell/shell_error.hpp"
#include "shell/single_instance.hpp"

namespace daredove {

// The platform application, built once the context exists.
class ShellApp {
public:
    virtual ~ShellApp() = default;
    virtual Shell& shell() = 0;
    // Every call of the page that is not a built-in command goes here. Main thread.
    virtual void set_dispatch(Bridge::Dispatch dispatch) = 0;
    // Creates the context's windows (hidden), calls `setup` once, then runs the event loop
    // until an exit is requested; returns the exit code. A failing setup stops the program.
    virtual int run(const std::function<ShellResult<void>()>& setup) = 0;
};

class ShellPlatform {
public:
    virtual ~ShellPlatform() = default;
    virtual ShellResult<std::unique_ptr<ShellApp>> build(const AppContext& context) = 0;
};

using SetupHook = std::function<ShellResult<void>(const AppHandle&)>;

// The single-instance guard's callback in the running instance: brings the window back.
void on_second_instance(const AppHandle& app, const std::vector<std::string>& arguments,
                        const std::string& working_folder);

// Builds the context on a new thread with an 8 MiB stack and waits for it; stops the program
// when the thread cannot be created.
AppContext build_app_context_on_own_thread(const EmbeddedData& embedded);

// Runs the launcher and returns the process's exit code.
int run(const std::vector<std::string>& arguments, ShellPlatform& platform,
        const EmbeddedData& embedded, InvokeHandler invoke_handler, SetupHook setup);

}  // namespace daredove
