#include "commands/command_reply.hpp"

namespace daredove {

CommandReply store_save_failed(const DaredoveError& error) {
    log_hidden_disk_failure(error.payload());
    return CommandReply::error_text("Impossible d'enregistrer les réglages : " +
                                    disk_failure_text(error.payload()));
}

std::string state_missing_text(std::string_view argument, std::string_view command) {
    return "state not managed for field `" + std::string(argument) + "` on command `" +
           std::string(command) + "`";
}

}  // namespace daredove
