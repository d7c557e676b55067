// One call of the page to a named command, as the shell hands it to the dispatcher, and the
// one-shot answerer that carries the answer or the error back to the page's pending promise.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace daredove {

// Where a call came from. Only calls of the embedded page reach the dispatcher at all; the
// flag still travels with the call so built-in commands can be checked against it.
struct CallOrigin {
    std::string window_label;
    std::string webview_label;
    bool embedded_page = false;
    // Set once the document that made the call has been replaced (a reload): its calls still
    // waiting are dropped and its requests abandoned. None: a caller that never goes.
    std::shared_ptr<const std::atomic<bool>> document_gone = nullptr;
};

// The argument object of a call, as the JSON text the page sent ("{}" when it sent none).
struct JsonArguments {
    std::string text;
};

// The raw byte body of a call (only one command is called this way).
struct RawBody {
    std::vector<std::uint8_t> bytes;
};

using CallPayload = std::variant<JsonArguments, RawBody>;

// Delivers exactly one answer to the page, from any thread. The first answer wins; later ones
// are dropped. An answerer destroyed without answering rejects the call, so a page promise is
// never left pending by a lost answerer.
class CallAnswerer {
public:
    // Receives ok=true with the answer's JSON text, or ok=false with the error as JSON text
    // (a JSON string for every launcher error). Called at most once, on the answering thread.
    using Sink = std::function<void(bool ok, std::string json)>;

    CallAnswerer() = default;
    CallAnswerer(std::string command, Sink sink);
    CallAnswerer(CallAnswerer&&) noexcept = default;
    CallAnswerer& operator=(CallAnswerer&& other) noexcept;
    CallAnswerer(const CallAnswerer&) = delete;
    CallAnswerer& operator=(const CallAnswerer&) = delete;
    ~CallAnswerer();

    // Answers with JSON text; "null" for a command that answers nothing.
    void resolve(std::string json_answer);
    // Rejects with an error text; the page receives it as a plain string.
    void reject(std::string_view error_text);
    // Rejects with an error value that is already JSON text.
    void reject_json(std::string json_error);

    bool answered() const;
    explicit operator bool() const { return state_ != nullptr; }

private:
    struct State;
    void deliver(bool ok, std::string json);
    std::shared_ptr<State> state_;
};

struct CommandCall {
    std::string name;
    CallPayload payload = JsonArguments{"{}"};
    // Request headers, names in lower case.
    std::map<std::string, std::string> headers;
    CallOrigin origin;
    CallAnswerer answerer;
    // When the page's call reached the shell: every bound of the command counts from here.
    std::chrono::steady_clock::time_point received = std::chrono::steady_clock::now();

    // The argument object's JSON text, or nullptr for a raw body.
    const std::string* json_text() const;
    // The raw body, or nullptr for an argument object.
    const std::vector<std::uint8_t>* raw_body() const;
    // A header by name (any letter case), or nullptr.
    const std::string* header(std::string_view header_name) const;
};

// The text of a call whose name matches no command.
std::string command_not_found_text(std::string_view name);

// The text of a raw-body call to a command that takes none.
std::string raw_body_refused_text(std::string_view name);

// The text of a call whose arguments do not do: "invalid args `{key}` for command `{command}`:
// {reason}".
std::string argument_error(std::string_view command, std::string_view key, std::string_view reason);
// The reason for a required key the arguments lack.
std::string missing_key_reason(std::string_view command, std::string_view key);
// The reason for a raw body where an argument object was expected.
std::string raw_body_reason(std::string_view command, std::string_view key);

}  // namespace daredove
