// The SRV record of a Minecraft server name ("_minecraft._tcp.{host}."), through c-ares.
#pragma once

#include <optional>
#include <string>

#include "net/dns_channel.hpp"
#include "status/server_address.hpp"

namespace daredove {

// The target of the lowest-priority SRV record (the earliest among equals), trailing dots
// removed, with its port. None on any failure, when nothing is found, or at the deadline; the
// resolver is built for this one lookup and released before returning.
std::optional<ServerAddress> lookup_srv_target(const std::string& host, const DnsSettings& dns,
                                               Deadline deadline);

}  // namespace daredove
