/*
 * Carries a page call's single answer to its sink and gives access to the call's payload and
 * headers. resolve, reject and reject_json all pass through deliver, where an atomic flag lets one
 * answer out; the destructor uses the same path for a call left unanswered. The remaining
 * functions build the error texts shared by command code.
 */
#include "shell/command_call.hpp"

#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>

#include "shell/json_text.hpp"

namespace daredove {

struct CallAnswerer::State {
    std::string command;
    Sink sink;
    std::atomic<bool> answered{false};
};

CallAnswerer::CallAnswerer(std::string command, Sink sink) : state_(std::make_shared<State>()) {
    state_->command = std::move(command);
    state_->sink = std::move(sink);
}

// The old state moves into `dropped`, whose destructor rejects the old call if it is still
// unanswered. A defaulted move would release that state without a word to the page.
CallAnswerer& CallAnswerer::operator=(CallAnswerer&& other) noexcept {
    if (this != &other) {
        CallAnswerer dropped(std::move(*this));
        state_ = std::move(other.state_);
    }
    return *this;
}

CallAnswerer::~CallAnswerer() {
    // A moved-from answerer has no state and stays silent; the call is now its new owner's to
    // answer.
    if (state_ && !state_->answered.load()) {
        reject("La commande " + state_->command + " s'est arrêtée sans répondre.");
    }
}

void CallAnswerer::deliver(bool ok, std::string json) {
    // exchange returns the previous value, so of several threads answering at once only one sees
    // false and goes on.
    if (!state_ || state_->answered.exchange(true)) return;
    if (state_->sink) state_->sink(ok, std::move(json));
}

void CallAnswerer::resolve(std::string json_answer) { deliver(true, std::move(json_answer)); }

void CallAnswerer::reject(std::string_view error_text) { deliver(false, json_string(error_text)); }

void CallAnswerer::reject_json(std::string json_error) { deliver(false, std::move(json_error)); }

// Also false for an empty or moved-from answerer.
bool CallAnswerer::answered() const { return state_ && state_->answered.load(); }

const std::string* CommandCall::json_text() const {
    const auto* arguments = std::get_if<JsonArguments>(&payload);
    return arguments ? &arguments->text : nullptr;
}

const std::vector<std::uint8_t>* CommandCall::raw_body() const {
    const auto* body = std::get_if<RawBody>(&payload);
    return body ? &body->bytes : nullptr;
}

const std::string* CommandCall::header(std::string_view header_name) const {
    // The stored names are in lower case, so the wanted one is folded the same way before the
    // exact lookup.
    std::string lower(header_name);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    auto found = headers.find(lower);
    return found == headers.end() ? nullptr : &found->second;
}

std::string command_not_found_text(std::string_view name) {
    // A name longer than any command is cut (on a character boundary), so that a huge one is
    // not sent back whole.
    constexpr std::size_t longest_shown = 64;
    if (name.size() <= longest_shown) return "Command " + std::string(name) + " not found";
    // name[cut] is the first byte left out. While it is a UTF-8 continuation byte the cut moves
    // back: if "é" fills bytes 63 and 64, the cut goes from 64 to 63 and drops the letter whole.
    std::size_t cut = longest_shown;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return "Command " + std::string(name.substr(0, cut)) + "… not found";
}

std::string raw_body_refused_text(std::string_view name) {
    return "command " + std::string(name) + " does not take a raw body";
}

std::string argument_error(std::string_view command, std::string_view key,
                           std::string_view reason) {
    std::string text = "invalid args `";
    text += key;
    text += "` for command `";
    text += command;
    text += "`: ";
    text += reason;
    return text;
}

std::string missing_key_reason(std::string_view command, std::string_view key) {
    return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string raw_body_reason(std::string_view command, std::string_view key) {
    return "command " + std::string(command) + " expected a value for key " + std::string(key) +
           " but the IPC call used a bytes payload";
}

}  // namespace daredove
