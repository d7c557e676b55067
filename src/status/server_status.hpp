// The status of a Minecraft: Java Edition server from one Server List Ping (handshake, status
// request, status response), preceded by an SRV lookup for a name on the default port. Network
// trouble is never an error: it gives the offline status. Nothing is kept between calls.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "status/server_address.hpp"
#include "status/srv_lookup.hpp"

namespace daredove {

struct ServerStatus {
    bool online = false;
    std::optional<std::uint64_t> players;
    std::optional<std::uint64_t> max;
    std::optional<std::string> favicon;  // only a "data:image/png;base64," address
    bool operator==(const ServerStatus&) const = default;
};

inline constexpr std::uint32_t largest_status_json = 1'048'576;

// The SRV stage's share of the deadline: a resolver that never answers still leaves the ping its
// turn at the requested address.
inline constexpr std::chrono::seconds srv_stage_limit{2};

struct StatusSettings {
    std::chrono::milliseconds deadline = std::chrono::seconds(6);  // resolve, SRV, connect, I/O
    DnsSettings dns;
};

// One exchange with the server, all of it before `deadline`; fails with the reason.
std::expected<ServerStatus, std::string> ping_minecraft_server(const ServerAddress& address,
                                                               const DnsSettings& dns,
                                                               Deadline deadline);

// The command's body: parses `host`, pings under the deadline, answers offline on any failure.
ServerStatus server_status(std::string_view host, const StatusSettings& settings = {});

// {"online":…,"players":…,"max":…,"favicon":…}, absent values as null.
std::string write_server_status(const ServerStatus& status);

}  // namespace daredove
