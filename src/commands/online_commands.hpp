// The online services' commands: a Minecraft server's status and the web site's feed. Neither
// has an error answer: trouble on the network is part of what they answer.
#pragma once

#include <chrono>
#include <string>

#include "commands/command_arguments.hpp"
#include "commands/command_context.hpp"
#include "commands/command_reply.hpp"

namespace daredove {

CommandReply server_status_command(const CommandContext& context, const HostArgs& args);
CommandReply site_feed_command(const CommandContext& context);

// Their bounds, counted from the call, and what a call answers that has had no thread by then:
// the status offline, the feed empty.
inline constexpr std::chrono::milliseconds server_status_bound = std::chrono::seconds(6);
std::string server_status_past_bound();
std::string site_feed_past_bound();

}  // namespace daredove
