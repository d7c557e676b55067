// The seam to the local Discord client: its numbered IPC endpoints, each a byte stream. The
// Linux layer (`unix_discord_pipes.hpp`) speaks over Unix sockets; tests add a fake peer.
#pragma once

#include <cstddef>
#include <memory>
#include <span>

namespace daredove {

// One open connection to Discord. Its reads and writes all end within the limit of the exchange
// they belong to: a peer that stops answering, or answers a byte at a time, makes them fail
// rather than hold the caller.
class DiscordPipe {
  public:
    virtual ~DiscordPipe() = default;
    // Starts an exchange: every read and write until the next call ends within the pipe's limit,
    // counted from here.
    virtual void begin_exchange() = 0;
    // Writes all the bytes; false when they could not all be written (the peer went away).
    virtual bool write_all(std::span<const std::byte> bytes) = 0;
    // Fills all the bytes; false on end of stream, a failure or the time limit.
    virtual bool read_exact(std::span<std::byte> bytes) = 0;
};

class DiscordPipes {
  public:
    virtual ~DiscordPipes() = default;
    // Opens the existing endpoint number `index` (0 to 9); none when it does not open.
    virtual std::unique_ptr<DiscordPipe> open(int index) = 0;
};

}  // namespace daredove
