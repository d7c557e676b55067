/*
 * Relays the injected catalogue function's text as the JSON answer, without parsing it, or its
 * error.
 */
#include "commands/catalogue_commands.hpp"

namespace daredove {

CommandReply get_catalogue_command(const CommandContext& context) {
    Result<std::string> catalogue = context.services.get_catalogue();
    if (!catalogue) return CommandReply::error(catalogue.error());
    return CommandReply::answer(std::move(*catalogue));
}

bool has_catalogue_body(const CommandServices& services) {
    // Calling an empty std::function throws, so the row is available only when this holds.
    return static_cast<bool>(services.get_catalogue);
}

}  // namespace daredove
