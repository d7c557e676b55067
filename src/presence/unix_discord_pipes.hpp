// Discord's IPC on Linux: a Unix stream socket "discord-ipc-N" in the user's runtime folder
// ($XDG_RUNTIME_DIR, else TMPDIR, TMP, TEMP, then /tmp), or in the folders of the sandboxed
// clients under it (Flatpak "app/com.discordapp.Discord", Snap "snap.discord").
#pragma once

#include <chrono>
#include <filesystem>
#include <vector>

#include "presence/discord_pipe.hpp"

namespace daredove {

class UnixDiscordPipes final : public DiscordPipes {
  public:
    // `io_limit` bounds each exchange on an open socket, all its sends and receives together.
    explicit UnixDiscordPipes(std::chrono::milliseconds io_limit = std::chrono::seconds(3));
    std::unique_ptr<DiscordPipe> open(int index) override;

    // Where "discord-ipc-{index}" is looked for, in order, under the current environment.
    static std::vector<std::filesystem::path> candidates(int index);

  private:
    std::chrono::milliseconds io_limit_;
};

}  // namespace daredove
