// The Minecraft protocol's VarInt: 32 bits in groups of 7, least significant group first, the
// high bit set on every byte but the last; and packets framed by the VarInt of their length.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "status/deadline_socket.hpp"

namespace daredove {

inline constexpr int longest_varint = 5;

void append_varint(std::string& out, std::uint32_t value);

// One packet: the VarInt of the body's length, then the body; assembled in one buffer and
// written with one complete write.
std::expected<void, std::string> write_packet(DeadlineSocket& connection, std::string_view body);

// Reads one byte per read, at most five; "VarInt trop long" when the fifth still continues.
std::expected<std::int32_t, std::string> read_varint(DeadlineSocket& connection);

}  // namespace daredove
