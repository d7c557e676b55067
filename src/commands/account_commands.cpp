/*
 * Turns the account commands into calls on the accounts' operations: each builds its AuthServices
 * from the context, passes the store and the current session along, and converts the result into a
 * CommandReply.
 */
#include "commands/account_commands.hpp"

#include "auth/account_operations.hpp"
#include "auth/sign_in.hpp"

namespace daredove {

// The vault pointer is dereferenced unchecked, so has_vault must be true for the context's
// services before any of these commands runs.
AuthServices auth_services(const CommandContext& context) {
    return AuthServices{
        .endpoints = context.services.endpoints,
        .vault = *context.services.vault,
        .timings = context.services.auth_timings,
    };
}

namespace {

// The text passes through unchanged either way; only the kind of reply depends on whether the
// operation succeeded.
CommandReply reply(const std::expected<std::string, std::string>& answer) {
    return answer ? CommandReply::answer(*answer) : CommandReply::error_text(answer.error());
}

}  // namespace

CommandReply login_command(const CommandContext& context) {
    return reply(login(auth_services(context), context.app.opener(), context.state(),
                       context.current()));
}

CommandReply restore_session_command(const CommandContext& context) {
    return reply(restore_session(auth_services(context), context.state(), context.current()));
}

CommandReply use_account_command(const CommandContext& context, const UuidArgs& args) {
    return reply(use_account(auth_services(context), context.state(), context.current(),
                             args.uuid));
}

CommandReply remove_account_command(const CommandContext& context, const UuidArgs& args) {
    return reply(remove_account(auth_services(context), context.state(), context.current(),
                                args.uuid));
}

bool has_vault(const CommandServices& services) { return services.vault != nullptr; }

}  // namespace daredove
