// The launcher's side of the exchanges with the local Discord client: the one connection, opened
// when an activity is to be shown, and the frames that show, clear and close. Used by one thread
// at a time (the presence worker); every call ends within the pipe's limits and fails silently.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "presence/activity.hpp"
#include "presence/discord_pipe.hpp"

namespace daredove {

// An open connection and the application id its handshake named.
struct DiscordConnection {
    std::unique_ptr<DiscordPipe> pipe;
    std::string application_id;
};

class DiscordClient {
  public:
    // Without pipes, Discord is never found (nothing is sent).
    DiscordClient(PresenceIdentity identity, std::unique_ptr<DiscordPipes> pipes);

    // Shows `activity`, connecting first when there is no connection; a connection that broke is
    // replaced once within the call. A Hidden activity sends nothing and opens nothing.
    void show(const PresenceActivity& activity);
    // When connected: clears the activity, says goodbye and closes the connection.
    void switch_off();
    // The application id of the open connection; none when there is no connection.
    std::optional<std::string> connected_as() const;

  private:
    std::unique_ptr<DiscordConnection> connect() const;

    const PresenceIdentity identity_;
    const std::unique_ptr<DiscordPipes> pipes_;
    std::unique_ptr<DiscordConnection> connection_;
};

}  // namespace daredove
