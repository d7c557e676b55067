#include "commands/store_commands.hpp"

#include "json/record.hpp"
#include "store/live_store.hpp"

namespace daredove {

CommandReply get_stored_command(const CommandContext& context) {
    return CommandReply::answer(json::write_compact(stored_snapshot(context.state())));
}

CommandReply finish_onboarding_command(const CommandContext& context) {
    LiveStore::Locked store = context.state().lock();
    store->onboarded = true;
    if (Result<void> saved = store.save(); !saved) return store_save_failed(saved.error());
    return CommandReply::null();
}

}  // namespace daredove
