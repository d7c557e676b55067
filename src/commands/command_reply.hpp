// A command's one answer: JSON text on success, or the error value (a JSON string) on failure.
#pragma once

#include <string>
#include <string_view>

#include "json/answer_writer.hpp"
#include "lib/error.hpp"
#include "shell/command_call.hpp"

namespace daredove {

struct CommandReply {
    bool ok = true;
    std::string json;

    static CommandReply answer(std::string json) { return {true, std::move(json)}; }
    static CommandReply null() { return {true, "null"}; }
    static CommandReply error_text(std::string_view text) { return {false, json_string(text)}; }
    static CommandReply error_json(std::string json) { return {false, std::move(json)}; }
    static CommandReply error(const DaredoveError& error) {
        return {false, error_to_string(error)};
    }

    void send(CallAnswerer& answerer) const {
        if (ok) {
            answerer.resolve(json);
        } else {
            answerer.reject_json(json);
        }
    }
};

// "Impossible d'enregistrer les réglages : {}" with the file system's text.
CommandReply store_save_failed(const DaredoveError& error);

// The shell's text for a state object that is not registered.
std::string state_missing_text(std::string_view argument, std::string_view command);

}  // namespace daredove
