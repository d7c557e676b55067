// `save_settings`: stores the settings and applies the two switches that act outside the
// launcher.
#pragma once

#include "commands/command_context.hpp"
#include "commands/command_reply.hpp"
#include "store/store_records.hpp"

namespace daredove {

struct SettingsArgs {
    // Read by the store's own rules: unknown keys ignored, missing keys defaulted.
    Settings settings;
};
constexpr auto json_record(json::Of<SettingsArgs>) {
    return json::record("SettingsArgs", json::required("settings", &SettingsArgs::settings));
}

void save_settings_command(const CommandContext& context, SettingsArgs args, LaterAnswer answer);

}  // namespace daredove
