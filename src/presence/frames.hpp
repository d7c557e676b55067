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

// Writes the header, then the text (two writes); false unless both were written completely.
bool write_frame(DiscordPipe& pipe, DiscordOpcode opcode, std::string_view json);

// Reads the one reply to the handshake: true when it is whole, UTF-8 and JSON.
bool read_handshake_reply(DiscordPipe& pipe);

}  // namespace daredove
