/*
 * Keeps at most one connection to the local Discord and sends activities over it. show() connects
 * when needed and drops a connection whose write fails; switch_off() clears the activity and
 * closes. Failures are not reported, but connected_as() tells whether a connection is held.
 */
#include "presence/discord_client.hpp"

#include "presence/frames.hpp"

namespace daredove {

namespace {

constexpr int pipe_count = 10;

}  // namespace

DiscordClient::DiscordClient(PresenceIdentity identity, std::unique_ptr<DiscordPipes> pipes)
    : identity_(std::move(identity)), pipes_(std::move(pipes)) {}

std::unique_ptr<DiscordConnection> DiscordClient::connect() const {
    if (!pipes_) return nullptr;
    std::unique_ptr<DiscordPipe> pipe;
    // Takes the first of the pipes 0 to 9 that opens. If its handshake then fails, the later ones
    // are not tried.
    for (int index = 0; index < pipe_count && !pipe; ++index) pipe = pipes_->open(index);
    if (!pipe) return nullptr;
    if (!exchange_handshake(*pipe, handshake_payload(identity_))) return nullptr;
    return std::make_unique<DiscordConnection>(
        DiscordConnection{std::move(pipe), identity_.application_id});
}

void DiscordClient::show(const PresenceActivity& activity) {
    if (activity.kind == ActivityKind::Hidden) return;
    // A Discord restarted since the last update shows as a failed write on the old connection:
    // one new connection and one more attempt.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!connection_) connection_ = connect();
        if (!connection_) return;
        const std::string frame = set_activity_payload(identity_, activity, random_nonce());
        if (write_frame(*connection_->pipe, DiscordOpcode::Command, frame)) return;
        // Dropped so that the second pass connects anew; after a second failure the next show()
        // starts without a connection.
        connection_.reset();
    }
}

void DiscordClient::switch_off() {
    // Moved out first, so the client counts as disconnected whether or not the two writes succeed.
    const std::unique_ptr<DiscordConnection> connection = std::move(connection_);
    if (!connection) return;
    const PresenceActivity cleared{};  // Hidden: "activity": null
    (void)write_frame(*connection->pipe, DiscordOpcode::Command,
                      set_activity_payload(identity_, cleared, random_nonce()));
    (void)write_frame(*connection->pipe, DiscordOpcode::Close, "{}");
}  // the pipe closes with `connection`

std::optional<std::string> DiscordClient::connected_as() const {
    if (!connection_) return std::nullopt;
    return connection_->application_id;
}

}  // namespace daredove
