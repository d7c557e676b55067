/*
 * Encodes and decodes VarInts and sends length-prefixed packets over a DeadlineSocket, with
 * read_varint() undoing what append_varint() does.
 */
#include "status/varint.hpp"

#include "lib/propagate.hpp"

namespace daredove {

// 300 gives AC 02: the low seven bits 2C with the high bit set, then 300 >> 7 = 2. Zero gives the
// single byte 00.
void append_varint(std::string& out, std::uint32_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

std::expected<void, std::string> write_packet(DeadlineSocket& connection, std::string_view body) {
    std::string packet;
    packet.reserve(body.size() + longest_varint);
    append_varint(packet, static_cast<std::uint32_t>(body.size()));
    packet.append(body);
    return connection.write_all(std::as_bytes(std::span(packet)));
}

std::expected<std::int32_t, std::string> read_varint(DeadlineSocket& connection) {
    std::uint32_t value = 0;
    for (int index = 0; index < longest_varint; ++index) {
        std::byte byte{};
        auto got = DAREDOVE_TRY(connection.read_some(std::span(&byte, 1)));
        if (got == 0) return std::unexpected("fin de flux");
        const auto bits = std::to_integer<std::uint32_t>(byte);
        // FF FF FF FF 0F gives -1: four groups fill 28 bits, and the fifth adds its low four.
        value |= (bits & 0x7F) << (7 * index);  // bits past bit 31 fall off
        if ((bits & 0x80) == 0) return static_cast<std::int32_t>(value);
    }
    return std::unexpected("VarInt trop long");
}

}  // namespace daredove
