// Discord IPC frames: an 8-byte header (opcode, then the text's length, both unsigned 32-bit
// little-endian) followed by a JSON text.
#pragma once

#include <cstdint>
#include <string_view>

#include "presence/discord_pipe.hpp"

namespace daredove {

enum class DiscordOpcode : std::uint32_t { Handshake = 0, Command = 1, Close = 2 };

// The longest handshake reply read; a longer announced length fails the connection.
inline constexpr std::uint32_t max_handshake_reply = 64 * 1024;

// Writes the header, then the text (two writes), as one exchange; false unless both were
// written completely within it.
bool write_frame(DiscordPipe& pipe, DiscordOpcode opcode, std::string_view json);

// Writes the handshake frame and reads its one reply, as one exchange: true when the reply is
// whole within it, UTF-8 and JSON.
bool exchange_handshake(DiscordPipe& pipe, std::string_view json);

}  // namespace daredove
