// The native side of the page bridge: takes each call of the page, checks where it comes from,
// answers the shell's built-in commands (window, web view, events, opener, app) itself and hands
// every other call to the launcher's dispatcher.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "shell/command_call.hpp"
#include "shell/permissions.hpp"
#include "shell/shell.hpp"

namespace daredove {

struct AppIdentity {
    std::string name;
    std::string version;
    std::string identifier;
};

class Bridge {
  public:
    // Takes one call of a launcher command; returns false when no command has that name.
    using Dispatch = std::function<bool(CommandCall&)>;

    Bridge(Shell& shell, const PermissionTable& permissions, AppIdentity identity);

    void set_dispatch(Dispatch dispatch) { dispatch_ = std::move(dispatch); }

    // A call sent as JSON text {"cmd": name, "args": object}. Main thread.
    void handle_message(std::string_view message, CallOrigin origin, CallAnswerer::Sink sink);

    // A call sent with a raw byte body. Main thread.
    void handle_raw(std::string command, std::map<std::string, std::string> headers,
                    std::vector<std::uint8_t> body, CallOrigin origin, CallAnswerer::Sink sink);

  private:
    void route(CommandCall call);
    void run_builtin(CommandCall& call);

    Shell& shell_;
    const PermissionTable& permissions_;
    AppIdentity identity_;
    Dispatch dispatch_;
};

// A JSON call's text is at most this long (the raw-body upload has its own bound).
inline constexpr std::size_t max_message_bytes = 16u << 20;
std::string message_too_large_text();

// The page's message {"cmd": name, "args": value}, read strictly: a key given twice is refused.
// `arguments` is the exact text of "args" (empty when absent), walked without recursion.
struct BridgeMessage {
    std::string command;
    std::string_view arguments;
};
std::expected<BridgeMessage, std::string> read_bridge_message(std::string_view message);

// The text of a call that came from outside the embedded page.
std::string origin_refused_text(std::string_view command);

}  // namespace daredove
