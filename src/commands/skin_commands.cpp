#include "commands/skin_commands.hpp"

#include "skins/skin_listing.hpp"

namespace daredove {

CommandReply list_skins_command(const CommandContext& context) {
    return CommandReply::answer(list_skins(context.state().data_root(), context.endpoints()));
}

}  // namespace daredove
