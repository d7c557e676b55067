/*
 * Saves the settings and applies the switches that reach outside the store, and runs the storage
 * commands. A save takes a ticket under the store lock, then waits for its turn off that lock; the
 * switches run on the blocking pool, where the ticket is handed back before the page is answered.
 * Two quick saves thus leave the system in the state of the later one.
 */
#include "commands/settings_command.hpp"

#include <memory>
#include <nlohmann/json.hpp>

#include "commands/arguments.hpp"
#include "commands/command_reply.hpp"
#include "commands/invoke_handler.hpp"
#include "commands/storage.hpp"
#include "json/record.hpp"
#include "presence/presence.hpp"
#include "store/app_state.hpp"

namespace daredove {

namespace {

using Json = nlohmann::json;

// "settings", read by the store's own rules: unknown keys ignored, missing keys defaulted.
Arg<Settings> read_settings_argument(const CommandCall& call) {
    const std::string* text = call.json_text();
    // Parsing with exceptions off turns malformed text into a discarded value instead of a throw;
    // a call without JSON text gives the reader a null pointer.
    const std::optional<Json> arguments =
        text ? std::optional<Json>(Json::parse(*text, nullptr, false)) : std::nullopt;
    const ArgumentReader reader(call.name, arguments ? &*arguments : nullptr);
    const Arg<const Json*> value = reader.value("settings");
    if (!value) return std::unexpected(value.error());
    // The value is written back to text because the store's reader takes text; "replace" keeps
    // dump from throwing on invalid UTF-8.
    std::expected<Settings, json::ReadError> settings =
        json::read<Settings>((*value)->dump(-1, ' ', false, Json::error_handler_t::replace));
    if (!settings) return std::unexpected(reader.error("settings", settings.error().message));
    return std::move(*settings);
}

}  // namespace

void save_settings_command(const CommandServices& services, const AppHandle& app,
                           CommandCall& call) {
    Arg<Settings> next = read_settings_argument(call);
    if (!next) return call.answerer.reject(next.error());
    AppState* state = app.states().app_state();
    if (state == nullptr) return call.answerer.reject(state_missing_text("state", call.name));

    Settings previous;
    std::uint64_t ticket = 0;
    {
        AppState::Locked store = state->lock();
        // The old settings are copied under the same lock as the change, so the comparison below
        // is with exactly what this save replaced.
        previous = store->settings;
        store->settings = *next;
        if (Result<void> saved = store.save(); !saved) {
            return store_save_failed(saved.error()).send(call.answerer);
        }
        // Taken under the store lock: the switches are applied in the order of the saves.
        ticket = services.settings_turns.take_ticket();
    }

    // The jobs outlive this call, so the answerer moves into shared ownership. call.answerer is
    // spent from here on, which is why the refusals come earlier.
    auto answerer = std::make_shared<CallAnswerer>(std::move(call.answerer));
    const Settings settings = std::move(*next);
    services.settings_turns.when_turn(
        ticket, [&services, app, ticket, previous, settings, answerer] {
            app.runtime().spawn_blocking([&services, app, ticket, previous, settings, answerer] {
                if (previous.discord_presence != settings.discord_presence) {
                    set_presence_enabled(app.states().presence(), settings.discord_presence);
                }
                // Starts out as success, so an unchanged start-with-system setting resolves with
                // null.
                std::expected<void, std::string> applied;
                if (previous.start_with_system != settings.start_with_system) {
                    applied = apply_start_with_system(
                        services.package_identity, services.start_with_system,
                        services.startup_tasks, settings.start_with_system);
                }
                // Reached whether or not the switch worked, as its failure is a value: a ticket
                // not handed back would hold up the saves behind it.
                services.settings_turns.done(ticket);
                if (applied) {
                    answerer->resolve("null");
                } else {
                    answerer->reject(applied.error());
                }
            });
        });
}

// Any command other than storage_usage runs the cleaning, so the caller must pass only the two
// storage commands. The data root and the time are copied before the job starts, so it does not
// touch the AppState; the cleaning's result is sent as a bare JSON number.
void storage_command(const CommandServices& services, const AppHandle& app, Command command,
                     CommandCall& call) {
    AppState* state = app.states().app_state();
    if (state == nullptr) return call.answerer.reject(state_missing_text("state", call.name));
    auto answerer = std::make_shared<CallAnswerer>(std::move(call.answerer));
    // The whole walk is one job of the blocking pool; no worker waits on the file system.
    app.runtime().spawn_blocking(
        [root = state->data_root(), now = services.now(), command, answerer] {
            if (command == Command::storage_usage) {
                answerer->resolve(write_storage_usage(storage_usage_task(root, now)));
            } else {
                answerer->resolve(std::to_string(clean_storage_task(root, now)));
            }
        });
}

}  // namespace daredove
