/*
 * Turns a page's call, sent as a JSON message or as a raw body, into a CommandCall and gets it
 * answered. Both handlers end in route, which checks the origin, then sends built-in names through
 * the permission table to run_builtin and other names to the dispatcher. BuiltinArgs reads the
 * arguments of built-ins and itself rejects the call at the first problem, so run_builtin merely
 * returns when a read gives nothing. Answers leave through the call's answerer, which drops a
 * second one.
 */
#include "shell/bridge.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <optional>

#include "json/reader.hpp"
#include "shell/argument_reader.hpp"
#include "shell/json_text.hpp"

namespace daredove {
namespace {

// "plugin:window|close" gives "close"; a name without a bar comes back whole.
std::string short_name(std::string_view command) {
    auto bar = command.find('|');
    return std::string(bar == std::string_view::npos ? command : command.substr(bar + 1));
}

// Reads a built-in command's arguments; the first problem rejects the call.
class BuiltinArgs {
  public:
    // Relies on the order of the members: parse() fills parsed_, and the reader keeps a view of
    // command_ and a pointer to parsed_, so both must be declared before reader_.
    explicit BuiltinArgs(CommandCall& call)
        : call_(call), command_(short_name(call.name)), reader_(command_, parse(call)) {}

    std::optional<std::string> string(std::string_view key) { return take(reader_.string(key)); }
    std::optional<std::uint64_t> unsigned_integer(std::string_view key) {
        return take(reader_.u64(key));
    }
    std::optional<double> number(std::string_view key) {
        auto value = take(reader_.value(key));
        if (!value) return std::nullopt;
        // Integers count as numbers too, so a zoom of 2 is read as 2.0.
        if (!(*value)->is_number()) {
            fail(reader_.error(key, invalid_type(**value, "f64")));
            return std::nullopt;
        }
        return (*value)->get<double>();
    }
    bool failed() const { return failed_; }

  private:
    const nlohmann::json* parse(const CommandCall& call) {
        const std::string* text = call.json_text();
        if (!text) return nullptr;
        // With exceptions turned off, malformed text gives a discarded value instead of a throw.
        // The pointer is then still set; nullptr is kept for a raw body.
        parsed_ = nlohmann::json::parse(*text, nullptr, false);
        return &parsed_;
    }

    template <typename T>
    std::optional<T> take(Arg<T> value) {
        if (value) return std::move(*value);
        fail(value.error());
        return std::nullopt;
    }

    void fail(const std::string& text) {
        // Keeps the first error as the call's answer when several reads fail.
        if (failed_) return;
        failed_ = true;
        call_.answerer.reject(text);
    }

    CommandCall& call_;
    nlohmann::json parsed_;
    std::string command_;
    ArgumentReader reader_;
    bool failed_ = false;
};

// For commands without a result: success is sent as JSON null, so the page's promise still
// settles.
void answer(CommandCall& call, const ShellResult<void>& result) {
    if (result) {
        call.answerer.resolve("null");
    } else {
        call.answerer.reject(result.error());
    }
}

}  // namespace

std::expected<BridgeMessage, std::string> read_bridge_message(std::string_view message) {
    constexpr std::string_view invalid = "invalid bridge message";
    static constexpr std::array<std::string_view, 2> keys{"cmd", "args"};
    // `read.arguments` will be a view into `message`, so the result must not outlive that text.
    json::Reader reader(message);
    if (reader.peek() != json::Token::Object) return std::unexpected(std::string(invalid));
    BridgeMessage read;
    json::Members<keys.size()> members;
    // The index follows the order of `keys`: 0 is "cmd", 1 is "args". The value of "args" is only
    // stepped over and its text kept; BuiltinArgs parses it later for built-ins.
    const bool whole = json::read_members(reader, keys, members, [&](std::size_t index) {
        return index == 0 ? reader.read_string(read.command) : reader.skip_value(read.arguments);
    });
    if (!whole || !reader.finish()) {
        return std::unexpected(std::string(invalid) + ": " + reader.error().message);
    }
    // {"args":{}} is refused here, while {"cmd":"x"} passes with empty arguments.
    if (!members.seen[0]) return std::unexpected(std::string(invalid));
    return read;
}

std::string message_too_large_text() { return "L'appel est trop volumineux (16 Mio au plus)."; }

std::string origin_refused_text(std::string_view command) {
    return "Command " + std::string(command) + " not allowed from this origin";
}

// The shell and the permission table are kept by reference and must outlive the bridge.
Bridge::Bridge(Shell& shell, const PermissionTable& permissions, AppIdentity identity)
    : shell_(shell), permissions_(permissions), identity_(std::move(identity)) {}

void Bridge::handle_message(std::string_view message, CallOrigin origin, CallAnswerer::Sink sink) {
    if (message.size() > max_message_bytes) {
        // No command name is known yet, so a temporary answerer with an empty one carries the
        // refusal. It answers before it is destroyed, so its destructor adds nothing.
        CallAnswerer("", std::move(sink)).reject(message_too_large_text());
        return;
    }
    std::expected<BridgeMessage, std::string> read = read_bridge_message(message);
    if (!read) {
        CallAnswerer("", std::move(sink)).reject(read.error());
        return;
    }
    CommandCall call;
    call.name = std::move(read->command);
    // Absent or null arguments leave the payload at its default "{}", so later readers still find
    // an object.
    if (!read->arguments.empty() && read->arguments != "null") {
        // Copied, because the view points into `message` and the call may live longer.
        call.payload = JsonArguments{std::string(read->arguments)};
    }
    call.origin = std::move(origin);
    call.answerer = CallAnswerer(call.name, std::move(sink));
    route(std::move(call));
}

void Bridge::handle_raw(std::string command, std::map<std::string, std::string> headers,
                        std::vector<std::uint8_t> body, CallOrigin origin,
                        CallAnswerer::Sink sink) {
    CommandCall call;
    call.name = std::move(command);
    call.payload = RawBody{std::move(body)};
    // CommandCall::header looks names up in lower case, so they are folded here. If two names
    // differ only in case, emplace keeps the one that comes first in the incoming map.
    for (auto& [name, value] : headers) {
        std::string lower = name;
        for (char& c : lower) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        call.headers.emplace(std::move(lower), std::move(value));
    }
    call.origin = std::move(origin);
    call.answerer = CallAnswerer(call.name, std::move(sink));
    route(std::move(call));
}

void Bridge::route(CommandCall call) {
    // Comes before any look at the name, so a call from elsewhere gets the same refusal whether or
    // not the command exists.
    if (!call.origin.embedded_page) {
        call.answerer.reject(origin_refused_text(call.name));
        return;
    }
    if (is_builtin_command(call.name)) {
        if (auto refusal = permissions_.check(call.name, call.origin)) {
            call.answerer.reject(*refusal);
            return;
        }
        run_builtin(call);
        return;
    }
    // Without a dispatcher the command counts as not found. A dispatcher that returns false must
    // leave the answerer in the call, or this rejection reaches nobody.
    if (!dispatch_ || !dispatch_(call)) {
        call.answerer.reject(command_not_found_text(call.name));
    }
}

void Bridge::run_builtin(CommandCall& call) {
    const std::string& name = call.name;
    // Built for each built-in, but bad JSON rejects nothing by itself: an error arises only when a
    // key is read.
    BuiltinArgs args(call);

    // The other built-in commands take arguments, and refuse a raw body in their argument error.
    if (name.starts_with("plugin:app|") && call.raw_body() != nullptr) {
        return call.answerer.reject(raw_body_refused_text(short_name(name)));
    }
    if (name == "plugin:app|version") return call.answerer.resolve(json_string(identity_.version));
    if (name == "plugin:app|name") return call.answerer.resolve(json_string(identity_.name));
    if (name == "plugin:app|identifier") {
        return call.answerer.resolve(json_string(identity_.identifier));
    }

    if (name.starts_with("plugin:window|") || name.starts_with("plugin:webview|")) {
        // Read before the command is matched, so a missing label is reported ahead of an unknown
        // command.
        auto label = args.string("label");
        if (!label) return;
        Window* window = shell_.window(*label);
        if (!window) return call.answerer.reject("window not found");
        const std::string command = short_name(name);
        if (command == "minimize") return answer(call, window->minimize());
        if (command == "toggle_maximize" || command == "internal_toggle_maximize") {
            return answer(call, window->toggle_maximize());
        }
        if (command == "close") return answer(call, window->close());
        if (command == "start_dragging") return answer(call, window->start_dragging());
        if (command == "is_maximized") {
            return call.answerer.resolve(window->is_maximized() ? "true" : "false");
        }
        if (command == "is_minimized") {
            return call.answerer.resolve(window->is_minimized() ? "true" : "false");
        }
        if (command == "is_visible") {
            return call.answerer.resolve(window->is_visible() ? "true" : "false");
        }
        if (command == "set_webview_zoom") {
            auto value = args.number("value");
            if (!value) return;
            // Refuses 0 and -1. Written as a negation, it would also refuse NaN, which a `<= 0.0`
            // test lets through.
            if (!(*value > 0.0)) return call.answerer.reject("invalid zoom value");
            return answer(call, window->set_zoom(*value));
        }
    }

    if (name == "plugin:event|listen") {
        auto event = args.string("event");
        if (!event) return;
        // Both arguments are read before the name is checked, so a missing handler is reported
        // ahead of a bad event name.
        auto handler = args.unsigned_integer("handler");
        if (!handler) return;
        if (!is_valid_event_name(*event)) {
            return call.answerer.reject(
                "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
        }
        std::uint64_t id = shell_.events().listen_page(*event, *handler);
        // The plain decimal digits are already valid JSON. The page hands this number back as
        // "eventId" to unlisten.
        return call.answerer.resolve(std::to_string(id));
    }
    if (name == "plugin:event|unlisten") {
        auto event = args.string("event");
        if (!event) return;
        auto id = args.unsigned_integer("eventId");
        if (!id) return;
        shell_.events().unlisten_page(*event, *id);
        return call.answerer.resolve("null");
    }

    if (name == "plugin:opener|open_url") {
        auto url = args.string("url");
        if (!url) return;
        // The check must stay ahead of open_url, which is called with the page's text unchanged.
        if (!opener_url_allowed(*url)) {
            return call.answerer.reject("Not allowed to open url " + *url);
        }
        return answer(call, shell_.opener().open_url(*url));
    }

    // Reached when no branch above returned, for instance for a window command that matches none
    // of the names.
    if (!args.failed()) call.answerer.reject(command_not_found_text(name));
}

}  // namespace daredove
