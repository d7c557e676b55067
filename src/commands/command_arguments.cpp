/*
 * Formats the argument errors of read_arguments; the key comes before the command, and both are
 * copied in without escaping.
 */
#include "commands/command_arguments.hpp"

namespace daredove {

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

}  // namespace daredove
