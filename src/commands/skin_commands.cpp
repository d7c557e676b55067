/*
 * Runs the page's skin requests against the library under the data root and, for a skin change,
 * against the player's profile. The library commands turn a failure into a JSON error, while the
 * profile change reports plain text. Only the profile change needs a session, which is renewed
 * before any of its requests.
 */
#include "commands/skin_commands.hpp"

#include "auth/account_operations.hpp"
#include "auth/session.hpp"
#include "commands/account_commands.hpp"
#include "skins/skin_change.hpp"
#include "skins/skin_library.hpp"
#include "skins/skin_listing.hpp"
#include "skins/skin_requests.hpp"

namespace daredove {

CommandReply add_skin_command(const CommandContext& context, const AddSkinArgs& args) {
    const auto added = add_skin(context.state().data_root(), args.bytes, args.name, args.model);
    if (!added) return CommandReply::error_json(skin_error_reply(added.error()));
    return CommandReply::answer(serialize_skin_entry(*added));
}

// Answers with the name that rename_skin gives back, written as a JSON string, rather than echoing
// the requested one.
CommandReply rename_skin_command(const CommandContext& context, const RenameSkinArgs& args) {
    const auto renamed = rename_skin(context.state().data_root(), args.id, args.name);
    if (!renamed) return CommandReply::error_json(skin_error_reply(renamed.error()));
    return CommandReply::answer(json_string(*renamed));
}

CommandReply remove_skin_command(const CommandContext& context, const IdArgs& args) {
    const auto removed = remove_skin(context.state().data_root(), args.id);
    if (!removed) return CommandReply::error_json(skin_error_reply(removed.error()));
    return CommandReply::null();
}

// Has no error answer: whatever list_skins returns is sent as the result.
CommandReply list_skins_command(const CommandContext& context) {
    return CommandReply::answer(list_skins(context.state().data_root(), context.endpoints()));
}

CommandReply apply_skin_command(const CommandContext& context, const ApplySkinArgs& args) {
    // The change sends the Minecraft token: one that has ended, or is about to, is renewed
    // first, as for a game.
    if (auto renewed = session_for_play(auth_services(context), context.current()); !renewed) {
        // Without a usable session the command ends here, before the profile or the library is
        // touched.
        return CommandReply::error_text(renewed.error());
    }
    const HttpClient client = skin_http_client();
    // Reads the session through context.current() again, the same one handed to the renewal above,
    // so the two steps must keep this order.
    auto profile = apply_skin(args, context.current(), context.state(),
                              SkinChangeServices{client, context.endpoints(), *context.services.vault});
    if (!profile) return CommandReply::error_text(profile.error());
    return CommandReply::answer(profile_to_json(std::move(*profile)));
}

}  // namespace daredove
