/*
 * Answers the two online queries within a bound counted from the call, so time spent waiting for a
 * thread is taken off the time left for the network. Once nothing is left, the past-bound answer
 * is given and no request is made.
 */
#include "commands/online_commands.hpp"

#include "site/site_feed.hpp"
#include "status/server_status.hpp"

namespace daredove {

CommandReply server_status_command(const CommandContext& context, const HostArgs& args) {
    StatusSettings settings;
    settings.deadline = context.left_of(server_status_bound);
    settings.dns = context.services.dns;
    if (settings.deadline.count() == 0) return CommandReply::answer(server_status_past_bound());
    return CommandReply::answer(write_server_status(server_status(args.host, settings)));
}

CommandReply site_feed_command(const CommandContext& context) {
    const std::chrono::milliseconds left = context.left_of(site_request_limit);
    if (left.count() == 0) return CommandReply::answer(site_feed_past_bound());
    return CommandReply::answer(write_site_feed(fetch_site_feed(context.endpoints(), left)));
}

// A default value written by the usual writer, so the page reads the same shape as in a normal
// answer.
std::string server_status_past_bound() { return write_server_status({}); }

std::string site_feed_past_bound() { return write_site_feed({}); }

}  // namespace daredove
