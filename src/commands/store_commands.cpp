/*
 * Answers the page with a snapshot of the store, and marks the onboarding as finished with an
 * answer that waits for the save.
 */
#include "commands/store_commands.hpp"

#include "json/record.hpp"
#include "store/live_store.hpp"

namespace daredove {

CommandReply get_stored_command(const CommandContext& context) {
    return CommandReply::answer(json::write_compact(stored_snapshot(context.state())));
}

void finish_onboarding_command(const CommandContext& context, NoArgs, LaterAnswer answer) {
    LiveStore::Locked store = context.state().lock();
    store->onboarded = true;
    answer_once_saved(store, std::move(answer));
}

void answer_once_saved(LiveStore::Locked& store, LaterAnswer answer) {
    // The callback owns the answerer, because it may run after this function has returned.
    store.save_then([answer = std::move(answer)](const Result<void>& saved) {
        if (!saved) return store_save_failed(saved.error()).send(*answer);
        answer->resolve("null");
    });
}

}  // namespace daredove
