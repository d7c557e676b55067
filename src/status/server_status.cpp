/*
 * Asks a Minecraft server for its status over one connection and turns the answer into a
 * ServerStatus, or a ServerStatus into JSON text. server_status() sets one deadline that the SRV
 * lookup, the connection and the exchange share; ping_minecraft_server() sends handshake and
 * request, then hands the reply's text to pick_status(). There one reader moves forward value by
 * value, so each helper must consume the whole value it stands on. Errors travel up as strings and
 * end in server_status(), which answers with a default ServerStatus.
 */
#include "status/server_status.hpp"

#include <algorithm>
#include <limits>
#include <vector>

#include "json/reader.hpp"
#include "json/record.hpp"
#include "lib/propagate.hpp"
#include "status/varint.hpp"

namespace daredove {

constexpr auto json_record(json::Of<ServerStatus>) {
    return json::record("ServerStatus", json::required("online", &ServerStatus::online),
                        json::optional("players", &ServerStatus::players),
                        json::optional("max", &ServerStatus::max),
                        json::optional("favicon", &ServerStatus::favicon));
}

namespace {

constexpr std::string_view favicon_prefix = "data:image/png;base64,";

// For localhost and port 25565 the body is 00, FF FF FF FF 0F, 09, the nine host bytes, 63 DD, 01:
// 19 bytes, before which write_packet() puts the length.
std::string handshake(const ServerAddress& requested) {
    std::string body;
    body.push_back('\x00');                      // packet id
    append_varint(body, 0xFFFFFFFFu);            // protocol version -1
    append_varint(body, static_cast<std::uint32_t>(requested.host.size()));
    body.append(requested.host);
    body.push_back(static_cast<char>(requested.port >> 8));
    body.push_back(static_cast<char>(requested.port & 0xFF));
    append_varint(body, 1);                      // next state: status
    return body;
}

// An integer literal of digits only that fits in 64 bits; anything else is skipped as none.
bool read_count(json::Reader& reader, std::optional<std::uint64_t>& out) {
    if (reader.peek() == json::Token::Number) {
        // The attempt runs on a copy so that, when it fails, the original still stands on the
        // number and can skip it whole: -1 ends as none without failing the document.
        json::Reader probe = reader;
        std::uint64_t value = 0;
        if (probe.read_unsigned(value, std::numeric_limits<std::uint64_t>::max(), "u64")) {
            reader = std::move(probe);
            out = value;
            return true;
        }
    }
    // Clears a count from an earlier key of the same name, so the last one decides: 5 followed by
    // a string ends as none.
    out.reset();
    return reader.skip_value();
}

bool read_players(json::Reader& reader, ServerStatus& status) {
    if (reader.peek() != json::Token::Object) {
        // A players value that is no object also drops the counts picked from an earlier one.
        status.players.reset();
        status.max.reset();
        return reader.skip_value();
    }
    reader.begin_object("players");
    json::Reader::Cursor cursor;
    std::string key;
    for (bool has = true; reader.next_key(cursor, key, has) && has;) {
        bool read = key == "online" ? read_count(reader, status.players)
                    : key == "max"  ? read_count(reader, status.max)
                                    : reader.skip_value();
        if (!read) return false;
    }
    return reader.end_object();
}

// Picks the three values from any JSON document; false only when the text is no JSON.
bool pick_status(std::string_view text, ServerStatus& status) {
    json::Reader reader(text);
    // Valid JSON of another kind, such as a list, still counts as an answer: online, with no
    // values.
    if (reader.peek() != json::Token::Object) return reader.skip_value() && reader.finish();
    reader.begin_object("status");
    json::Reader::Cursor cursor;
    std::string key;
    for (bool has = true; reader.next_key(cursor, key, has) && has;) {
        bool read = true;
        if (key == "players") {
            read = read_players(reader, status);
        } else if (key == "favicon" && reader.peek() == json::Token::String) {
            std::string favicon;
            read = reader.read_string(favicon);
            if (favicon.starts_with(favicon_prefix)) {
                status.favicon = std::move(favicon);
            } else {
                status.favicon.reset();
            }
        } else {
            if (key == "favicon") status.favicon.reset();
            read = reader.skip_value();
        }
        if (!read) return false;
    }
    return reader.end_object() && reader.finish();
}

}  // namespace

std::expected<ServerStatus, std::string> ping_minecraft_server(const ServerAddress& address,
                                                               const DnsSettings& dns,
                                                               Deadline deadline) {
    std::optional<ServerAddress> target;
    if (address.port == default_minecraft_port && !is_ip_address(address.host)) {
        // With the default six seconds the lookup gets at most two, so about four remain to
        // connect and talk; min() lets a nearer overall deadline win.
        const Deadline stage_end = std::chrono::steady_clock::now() + srv_stage_limit;
        target = lookup_srv_target(address.host, dns, std::min(deadline, stage_end));
    }
    auto connection =
        DAREDOVE_TRY(DeadlineSocket::connect(target.value_or(address), dns, deadline));

    // The handshake names the requested address, not the SRV target the socket may be connected
    // to.
    DAREDOVE_TRY(write_packet(connection, handshake(address)));
    // The length is given because a view built from the bare literal would stop at its zero byte
    // and be empty.
    DAREDOVE_TRY(write_packet(connection, std::string_view("\x00", 1)));
    // Their values are dropped, but both must be read to bring the stream to the length of the
    // JSON string.
    for (int ignored = 0; ignored < 2; ++ignored) {  // packet length, packet id
        DAREDOVE_TRY(read_varint(connection));
    }
    auto length = DAREDOVE_TRY(read_varint(connection));
    // A length of -1 becomes 4294967295 and fails the bound below, before a buffer of that size is
    // allocated.
    const auto json_length = static_cast<std::uint32_t>(length);  // negative: far too long
    if (json_length > largest_status_json) return std::unexpected("réponse de statut trop longue");

    std::string text(json_length, '\0');
    DAREDOVE_TRY(connection.read_exact(std::as_writable_bytes(std::span(text))));
    ServerStatus status;
    status.online = true;
    if (!pick_status(text, status)) return std::unexpected("réponse de statut illisible");
    return status;
}

ServerStatus server_status(std::string_view host, const StatusSettings& settings) {
    const ServerAddress address = split_host_port(host);
    const Deadline deadline = std::chrono::steady_clock::now() + settings.deadline;
    auto status = ping_minecraft_server(address, settings.dns, deadline);
    return status ? *status : ServerStatus{};
}

std::string write_server_status(const ServerStatus& status) {
    return json::write_compact(status);
}

}  // namespace daredove
