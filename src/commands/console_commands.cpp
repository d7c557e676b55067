/*
 * Both commands use the managed console, whose presence run_command has checked first: reading
 * passes the helper's JSON on unchanged, clearing answers null.
 */
#include "commands/console_commands.hpp"

#include "game/console/console.hpp"

namespace daredove {

CommandReply game_console_command(const CommandContext& context, const AfterArgs& args) {
    return CommandReply::answer(console_answer_json(context.console(), args.after, console_answer_bytes));
}

CommandReply clear_game_console_command(const CommandContext& context) {
    console_clear(context.console());
    return CommandReply::null();
}

}  // namespace daredove
