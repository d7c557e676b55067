// Where one request of an exchange connects, read as libcurl reads it, and the entry of
// libcurl's name cache (`CURLOPT_RESOLVE`) that hands it the addresses we looked up, so that
// libcurl finds them there and starts no name lookup (no thread) of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace daredove {

struct HopAddress {
    std::string scheme;  // lower-case
    std::string host;    // as libcurl asks for it: IDN in punycode, no trailing dot; IPv6 in []
    std::uint16_t port = 0;
    bool operator==(const HopAddress&) const = default;
};

// The scheme, host and port (the scheme's own when none is written) of an absolute address;
// none when it does not read.
std::optional<HopAddress> hop_address(std::string_view url);

// Whether libcurl would look the host up: not for an address literal (IPv4, [IPv6]), nor for
// "localhost" and the names under it, which it answers itself.
bool needs_lookup(std::string_view host);

// "+host:port:addr,[addr6]": an entry that ages out of libcurl's cache as its own lookups do.
std::string curl_resolve_entry(const HopAddress& where, const std::vector<std::string>& addresses);

// The proxy libcurl takes from the environment for a request of `scheme` (its rules: for http
// only the lower-case http_proxy, for other schemes <scheme>_proxy then its upper-case form,
// else all_proxy then ALL_PROXY; a variable set empty means no proxy); its scheme, host and
// port (1080 when none is written, 443 for an https proxy). None without such a variable.
// Whether no_proxy exempts the target is left to libcurl.
std::optional<HopAddress> environment_proxy(std::string_view scheme);

}  // namespace daredove
