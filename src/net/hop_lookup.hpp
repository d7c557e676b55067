// The name lookup of one hop of an HTTP exchange, made by the client on the exchange's own
// thread (c-ares, `lookup_host`) so that libcurl starts no lookup thread: what libcurl will
// connect to is looked up, the target or, when a proxy comes from the environment, the proxy;
// the addresses go to libcurl as an entry of its name cache. What is left to libcurl's own
// resolver: a target that no_proxy exempts from such a proxy, the target of a SOCKS proxy that
// libcurl resolves itself, and a proxy whose lookup failed (libcurl then says so).
#pragma once

#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/error.hpp"
#include "net/dns_channel.hpp"

namespace daredove {

// Hosts already looked up by a group of exchanges: their addresses, or why they were not found.
struct HopLookups {
    std::map<std::string, std::expected<std::vector<std::string>, std::string>> hosts;
};

// The `CURLOPT_RESOLVE` entry for a request to `url`, none when libcurl needs none of ours (an
// address literal, "localhost", an address that does not read or whose scheme is not http or
// https). A target that is not found by the deadline is a failure, said as libcurl says a host
// that does not resolve; one abandoned as `keep_going` says false is "échange abandonné".
// `lookups` (may be null) is asked first.
Result<std::optional<std::string>> hop_resolve_entry(std::string_view url, const DnsSettings& dns,
                                                     Deadline deadline,
                                                     const std::function<bool()>& keep_going,
                                                     HopLookups* lookups);

}  // namespace daredove
