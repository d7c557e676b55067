/*
 * Stores new settings in the live store, saves them, and then brings the presence and
 * start-with-system switches in line on a blocking task. A ticket from the shared turn queue links
 * the two halves, so the switches follow the order in which the saves took the lock. Both the
 * failed and the successful path give the turn back with done() before they answer.
 */
#include "commands/settings_commands.hpp"

#include <memory>

#include "commands/command_reply.hpp"
#include "json/record.hpp"
#include "presence/presence.hpp"
#include "store/live_store.hpp"

namespace daredove {

void save_settings_command(const CommandContext& context, SettingsArgs args, LaterAnswer answer) {
    const CommandServices& services = context.services;
    const AppHandle app = context.app;
    Settings previous;
    Settings held;
    std::uint64_t ticket = 0;
    Result<void> saved;
    {
        LiveStore::Locked store = context.state().lock();
        // Copied before the assignment below, so that the comparisons further down show what this
        // save changed.
        previous = store->settings;
        // When the store keeps its own settings here, `held` differs from the arguments, and the
        // switches follow what the store holds.
        if (store.settings_newer_than_held(context.call.received)) store->settings = args.settings;
        held = store->settings;
        // Taken under the store lock: the switches are applied in the order of the saves.
        ticket = services.settings_turns.take_ticket();
        // Releases the lock before it waits on the disk.
        saved = store.save();
    }
    if (!saved) {
        services.settings_turns.when_turn(ticket, [&services, ticket, saved, answer] {
            services.settings_turns.done(ticket);
            store_save_failed(saved.error()).send(*answer);
        });
        return;
    }

    services.settings_turns.when_turn(
        ticket, [&services, app, ticket, previous, settings = std::move(held), answer] {
            app.runtime().spawn_blocking([&services, app, ticket, previous, settings, answer] {
                if (previous.discord_presence != settings.discord_presence) {
                    set_presence_enabled(app.states().presence(), settings.discord_presence);
                }
                // Starts out as success, so a save that leaves this switch alone still answers
                // null.
                std::expected<void, std::string> applied;
                if (previous.start_with_system != settings.start_with_system) {
                    applied = apply_start_with_system(
                        services.package_identity, services.start_with_system,
                        services.startup_tasks, settings.start_with_system);
                }
                services.settings_turns.done(ticket);
                if (applied) {
                    answer->resolve("null");
                } else {
                    answer->reject(applied.error());
                }
            });
        });
}

}  // namespace daredove
