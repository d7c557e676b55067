#include "commands/skin_commands.hpp"

#include "auth/session.hpp"
#include "skins/skin_change.hpp"
#include "skins/skin_listing.hpp"
#include "skins/skin_requests.hpp"

namespace daredove {

CommandReply list_skins_command(const CommandContext& context) {
    return CommandReply::answer(list_skins(context.state().data_root(), context.endpoints()));
}

CommandReply apply_skin_command(const CommandContext& context, const ApplySkinArgs& args) {
    const HttpClient client = skin_http_client();
    auto profile = apply_skin(args, context.current(), context.state(),
                              SkinChangeServices{client, context.endpoints(), *context.services.vault});
    if (!profile) return CommandReply::error_text(profile.error());
    return CommandReply::answer(profile_to_json(std::move(*profile)));
}

}  // namespace daredove
