/*
 * Turns an opcode and a JSON text into bytes on a pipe and checks the single reply to a handshake.
 * Both public functions call begin_exchange before anything else, so header, text and reply share
 * one time limit. After a false return a frame may be half written or half read, so the stream can
 * no longer be trusted to stand at a frame boundary.
 */
#include "presence/frames.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <string>

#include "lib/utf8.hpp"

namespace daredove {

namespace {

void put_u32_le(std::byte* out, std::uint32_t value) {
    // Shifting gives the same byte order on every host: 258 (0x102) becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::byte>((value >> (8 * i)) & 0xFF);
}

std::uint32_t get_u32_le(const std::byte* in) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= std::to_integer<std::uint32_t>(in[i]) << (8 * i);
    return value;
}

bool write_header_and_text(DiscordPipe& pipe, DiscordOpcode opcode, std::string_view json) {
    std::array<std::byte, 8> header{};
    put_u32_le(header.data(), static_cast<std::uint32_t>(opcode));
    put_u32_le(header.data() + 4, static_cast<std::uint32_t>(json.size()));
    return pipe.write_all(header) && pipe.write_all(std::as_bytes(std::span(json)));
}

bool read_handshake_reply(DiscordPipe& pipe) {
    std::array<std::byte, 8> header{};
    if (!pipe.read_exact(header)) return false;
    const std::uint32_t length = get_u32_le(header.data() + 4);
    // The peer chooses this length, so it is checked before the string is allocated.
    if (length > max_handshake_reply) return false;
    std::string text(length, '\0');
    if (!pipe.read_exact(std::as_writable_bytes(std::span(text)))) return false;
    // A length of 0 fails here, since an empty text is not JSON.
    return is_valid_utf8(text) && nlohmann::json::accept(text);
}

}  // namespace

bool write_frame(DiscordPipe& pipe, DiscordOpcode opcode, std::string_view json) {
    pipe.begin_exchange();
    return write_header_and_text(pipe, opcode, json);
}

bool exchange_handshake(DiscordPipe& pipe, std::string_view json) {
    pipe.begin_exchange();
    return write_header_and_text(pipe, DiscordOpcode::Handshake, json) &&
           read_handshake_reply(pipe);
}

}  // namespace daredove
