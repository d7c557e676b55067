// The game's process on Linux: `posix_spawn` of the program with its argument vector (never a
// shell), in a session of its own so that it outlives the launcher, standard input on
// /dev/null, standard output and error on close-on-exec pipes (so no other child inherits
// them), no other descriptor of the launcher, the working folder set by the spawn itself. Its end is watched through a pidfd, or by a
// small waiter thread on kernels without one.
#pragma once

#include "platform/game_process.hpp"

namespace daredove {

class PosixGameStarter final : public GameStarter {
  public:
    Result<std::unique_ptr<GameProcess>> start(const GameCommand& command) override;
};

}  // namespace daredove
