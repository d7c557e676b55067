#include "commands/online_commands.hpp"

#include "site/site_feed.hpp"
#include "status/server_status.hpp"

namespace daredove {

CommandReply server_status_command(const CommandContext& context, const HostArgs& args) {
    StatusSettings settings;
    settings.deadline = context.left_of(settings.deadline);
    settings.dns = context.services.dns;
    if (settings.deadline.count() == 0) return CommandReply::answer(write_server_status({}));
    return CommandReply::answer(write_server_status(server_status(args.host, settings)));
}

CommandReply site_feed_command(const CommandContext& context) {
    const std::chrono::milliseconds left = context.left_of(site_request_limit);
    if (left.count() == 0) return CommandReply::answer(write_site_feed({}));
    return CommandReply::answer(write_site_feed(fetch_site_feed(context.endpoints(), left)));
}

}  // namespace daredove
