// The seam between the launch and the operating system's processes: what the game is started
// with, and what a started game gives back (its two output pipes and a way to learn its end).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/error.hpp"
#include "lib/unique_fd.hpp"

namespace daredove {

// The runtime's Java program with its arguments, each one separate (no shell ever reads them),
// started in `working_folder` with standard input on the null device and both outputs piped.
struct GameCommand {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    std::filesystem::path working_folder;
};

// A running game. It outlives the launcher: dropping this object never stops it.
class GameProcess {
  public:
    virtual ~GameProcess() = default;

    virtual int pid() const = 0;
    // The read ends of the game's standard output and error; each can be taken once.
    virtual UniqueFd take_stdout() = 0;
    virtual UniqueFd take_stderr() = 0;
    // Becomes readable once the game has ended; owned by the process object.
    virtual int exit_notifier() const = 0;
    // Once the notifier is readable: collects the game's end. Its exit code, or none when it was
    // ended by a signal or the wait failed.
    virtual std::optional<int> collect_exit() = 0;
};

class GameStarter {
  public:
    virtual ~GameStarter() = default;
    // Spawn with the system's error text when the program cannot be started.
    virtual Result<std::unique_ptr<GameProcess>> start(const GameCommand& command) = 0;
};

}  // namespace daredove
