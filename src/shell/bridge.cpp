#include "shell/bridge.hpp"

#include <nlohmann/json.hpp>
#include <optional>

#include "shell/json_text.hpp"

namespace daredove {
namespace {

using nlohmann::json;

std::string short_name(std::string_view command) {
    auto bar = command.find('|');
    return std::string(bar == std::string_view::npos ? command : command.substr(bar + 1));
}

std::string invalid_args(std::string_view command, std::string_view key, std::string_view why) {
    return "invalid args `" + std::string(key) + "` for command `" + short_name(command) +
           "`: " + std::string(why);
}

// Reads the arguments of a built-in command; the first problem becomes the call's error.
class BuiltinArgs {
public:
    explicit BuiltinArgs(CommandCall& call) : call_(call) {
        if (const std::string* text = call.json_text()) {
            parsed_ = json::parse(*text, nullptr, false);
        }
    }

    const json* get(std::string_view key) {
        if (call_.raw_body()) {
            fail(key, "command " + short_name(call_.name) + " expected a value for key " +
                          std::string(key) + " but the IPC call used a bytes payload");
            return nullptr;
        }
        if (!parsed_.is_object() || !parsed_.contains(key)) {
            fail(key, "command " + short_name(call_.name) + " missing required key " +
                          std::string(key));
            return nullptr;
        }
        return &parsed_[std::string(key)];
    }

    std::optional<std::string> string(std::string_view key) {
        const json* value = get(key);
        if (!value) return std::nullopt;
        if (!value->is_string()) {
            fail(key, "invalid type: " + type_of(*value) + ", expected a string");
            return std::nullopt;
        }
        return value->get<std::string>();
    }

    std::optional<double> number(std::string_view key) {
        const json* value = get(key);
        if (!value) return std::nullopt;
        if (!value->is_number()) {
            fail(key, "invalid type: " + type_of(*value) + ", expected a number");
            return std::nullopt;
        }
        return value->get<double>();
    }

    std::optional<std::uint64_t> unsigned_integer(std::string_view key) {
        const json* value = get(key);
        if (!value) return std::nullopt;
        if (!value->is_number_unsigned()) {
            fail(key, "invalid type: " + type_of(*value) + ", expected u32");
            return std::nullopt;
        }
        return value->get<std::uint64_t>();
    }

    bool failed() const { return failed_; }

private:
    static std::string type_of(const json& value) {
        if (value.is_null()) return "null";
        if (value.is_boolean()) return "boolean";
        if (value.is_number()) return "number";
        if (value.is_string()) return "string";
        if (value.is_array()) return "sequence";
        return "map";
    }

    void fail(std::string_view key, std::string why) {
        if (failed_) return;
        failed_ = true;
        call_.answerer.reject(invalid_args(call_.name, key, why));
    }

    CommandCall& call_;
    json parsed_;
    bool failed_ = false;
};

void answer(CommandCall& call, const ShellResult<void>& result) {
    if (result) {
        call.answerer.resolve("null");
    } else {
        call.answerer.reject(result.error());
    }
}

}  // namespace

std::string origin_refused_text(std::string_view command) {
    return "Command " + std::string(command) + " not allowed from this origin";
}

Bridge::Bridge(Shell& shell, const PermissionTable& permissions, AppIdentity identity)
    : shell_(shell), permissions_(permissions), identity_(std::move(identity)) {}

void Bridge::handle_message(std::string_view message, CallOrigin origin,
                            CallAnswerer::Sink sink) {
    json parsed = json::parse(message, nullptr, false);
    if (!parsed.is_object() || !parsed.contains("cmd") || !parsed["cmd"].is_string()) {
        CallAnswerer("", std::move(sink)).reject("invalid bridge message");
        return;
    }
    CommandCall call;
    call.name = parsed["cmd"].get<std::string>();
    if (parsed.contains("args") && !parsed["args"].is_null()) {
        call.payload = JsonArguments{parsed["args"].dump()};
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
    if (!dispatch_ || !dispatch_(call)) {
        call.answerer.reject(command_not_found_text(call.name));
    }
}

void Bridge::run_builtin(CommandCall& call) {
    const std::string& name = call.name;
    BuiltinArgs args(call);

    if (name == "plugin:app|version") return call.answerer.resolve(json_string(identity_.version));
    if (name == "plugin:app|name") return call.answerer.resolve(json_string(identity_.name));
    if (name == "plugin:app|identifier") {
        return call.answerer.resolve(json_string(identity_.identifier));
    }

    if (name.starts_with("plugin:window|") || name.starts_with("plugin:webview|")) {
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
            if (!(*value > 0.0)) return call.answerer.reject("invalid zoom value");
            return answer(call, window->set_zoom(*value));
        }
    }

    if (name == "plugin:event|listen") {
        auto event = args.string("event");
        if (!event) return;
        auto handler = args.unsigned_integer("handler");
        if (!handler) return;
        if (!is_valid_event_name(*event)) {
            return call.answerer.reject(
                "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
        }
        std::uint64_t id = shell_.events().listen_page(*event, *handler);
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
        if (!opener_url_allowed(*url)) {
            return call.answerer.reject("Not allowed to open url " + *url);
        }
        return answer(call, shell_.opener().open_url(*url));
    }

    if (!args.failed()) call.answerer.reject(command_not_found_text(name));
}

}  // namespace daredove
