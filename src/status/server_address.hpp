// A Minecraft server address as a player or the catalogue writes it: "name", "name:port",
// "1.2.3.4:port", "[::1]:port", or a bare IPv6 address.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace daredove {

inline constexpr std::uint16_t default_minecraft_port = 25565;

struct ServerAddress {
    std::string host;
    std::uint16_t port = default_minecraft_port;
    bool operator==(const ServerAddress&) const = default;
};

// Never fails: a port that cannot be read is the default port. Only the two ends are trimmed;
// the host is kept as written.
ServerAddress split_host_port(std::string_view text);

// A whole dotted-decimal IPv4 address, or an IPv6 address without brackets.
bool is_ip_address(const std::string& host);

}  // namespace daredove
