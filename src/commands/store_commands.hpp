// The store's commands: the stored data as the page reads it, and the end of the onboarding.
#pragma once

#include "commands/command_context.hpp"
#include "commands/command_reply.hpp"
#include "store/live_store.hpp"

namespace daredove {

CommandReply get_stored_command(const CommandContext& context);
void finish_onboarding_command(const CommandContext& context, NoArgs args, LaterAnswer answer);

// Saves the store without waiting (releasing its lock) and answers null once the change is on
// disk, or the save's failure: the main thread's commands that change the store end so.
void answer_once_saved(LiveStore::Locked& store, LaterAnswer answer);

}  // namespace daredove
