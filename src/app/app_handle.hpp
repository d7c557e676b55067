// What every command, handler and task of the launcher is given: the shell (windows, events,
// opener, tray, main thread, exit), the asynchronous runtime, the managed states, the fixed
// application context and the process arguments. Small and copyable; everything it points to
// lives until the process ends.
#pragma once

#include <string>
#include <vector>

#include "app/app_context.hpp"
#include "app/managed_states.hpp"
#include "runtime/async_runtime.hpp"
#include "shell/command_call.hpp"
#include "shell/shell.hpp"

namespace daredove {

class AppHandle {
public:
    AppHandle(Shell& shell, AsyncRuntime& runtime, ManagedStates& states,
              const AppContext& context, const std::vector<std::string>& arguments)
        : shell_(&shell),
          runtime_(&runtime),
          states_(&states),
          context_(&context),
          arguments_(&arguments) {}

    Shell& shell() const { return *shell_; }
    EventBus& events() const { return shell_->events(); }
    Opener& opener() const { return shell_->opener(); }
    AsyncRuntime& runtime() const { return *runtime_; }
    ManagedStates& states() const { return *states_; }
    const AppContext& context() const { return *context_; }
    // The process arguments, the program path first.
    const std::vector<std::string>& arguments() const { return *arguments_; }

    // Sends an event to the page and to native listeners; any thread.
    void emit(std::string_view event, std::string_view payload_json) const {
        shell_->events().emit(event, payload_json);
    }

private:
    Shell* shell_;
    AsyncRuntime* runtime_;
    ManagedStates* states_;
    const AppContext* context_;
    const std::vector<std::string>* arguments_;
};

// The command dispatcher: takes one call of the page on the main thread and returns whether it
// was taken. A taken call is answered exactly once through `call.answerer`, before returning
// (synchronous commands) or later from a task on `app.runtime()`. An untaken call must be left
// untouched: the shell answers it with "Command {name} not found".
using InvokeHandler = std::function<bool(const AppHandle& app, CommandCall& call)>;

}  // namespace daredove
