/*
 * Words two failures: store_save_failed returns a ready error reply, state_missing_text only plain
 * text, which run_command passes to reject.
 */
#include "commands/command_reply.hpp"

#include "store/store_file_io.hpp"

namespace daredove {

CommandReply store_save_failed(const DaredoveError& error) {
    return CommandReply::error_text(store_save_error_text(error));
}

std::string state_missing_text(std::string_view argument, std::string_view command) {
    return "state not managed for field `" + std::string(argument) + "` on command `" +
           std::string(command) + "`";
}

}  // namespace daredove
