#include "commands/storage_commands.hpp"

#include <string>

#include "commands/storage.hpp"

namespace daredove {

// Each walk runs whole on the blocking pool, inside the command's task.
CommandReply storage_usage_command(const CommandContext& context) {
    return CommandReply::answer(write_storage_usage(
        storage_usage_task(context.state().data_root(), context.services.now())));
}

CommandReply clean_storage_command(const CommandContext& context) {
    return CommandReply::answer(
        std::to_string(clean_storage_task(context.state().data_root(), context.services.now())));
}

}  // namespace daredove
