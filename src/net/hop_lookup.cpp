/*
 * Decides which host libcurl will connect to for one hop, resolves it and writes the result as a
 * name cache entry. A proxy from the environment takes the target's place, and hosts that need no
 * lookup give no entry. Results are remembered in the group's `HopLookups` when there is one.
 */
#include "net/hop_lookup.hpp"

#include "net/failure_text.hpp"
#include "net/hop_address.hpp"
#include "net/host_lookup.hpp"
#include "net/http_transfer.hpp"

namespace daredove {

namespace {

std::expected<std::vector<std::string>, std::string> addresses_of(
    const HopAddress& where, const DnsSettings& dns, Deadline deadline,
    const std::function<bool()>& keep_going, HopLookups* lookups) {
    // Failures are remembered too, so a host that was not found is not asked for again by the
    // group. The key is the host alone: its addresses serve every port, and the port is written
    // into the entry afterwards.
    if (lookups != nullptr) {
        if (auto known = lookups->hosts.find(where.host); known != lookups->hosts.end())
            return known->second;
    }
    auto found = lookup_host(where.host, where.port, dns, deadline, keep_going);
    std::expected<std::vector<std::string>, std::string> addresses =
        found ? std::expected<std::vector<std::string>, std::string>(found->texts())
              : std::unexpected(found.error());
    // An abandoned lookup says nothing of the host.
    if (lookups != nullptr && (!keep_going || keep_going()))
        lookups->hosts.emplace(where.host, addresses);
    return addresses;
}

}  // namespace

Result<std::optional<std::string>> hop_resolve_entry(std::string_view url, const DnsSettings& dns,
                                                     Deadline deadline,
                                                     const std::function<bool()>& keep_going,
                                                     HopLookups* lookups) {
    const std::optional<HopAddress> target = hop_address(url);
    // libcurl refuses every other scheme before it looks anything up.
    if (!target || (target->scheme != "http" && target->scheme != "https")) return std::nullopt;
    // Through a proxy, libcurl connects to the proxy's host, so that is the name to resolve.
    if (const std::optional<HopAddress> proxy = environment_proxy(target->scheme)) {
        if (!needs_lookup(proxy->host)) return std::nullopt;
        auto found = addresses_of(*proxy, dns, deadline, keep_going, lookups);
        if (!found) return std::nullopt;  // libcurl tries it and says what failed
        return curl_resolve_entry(*proxy, *found);
    }
    if (!needs_lookup(target->host)) return std::nullopt;
    auto found = addresses_of(*target, dns, deadline, keep_going, lookups);
    // Tested before the result, because an abandoned lookup also comes back as an error and would
    // otherwise be reported as a host that was not found.
    if (keep_going && !keep_going()) {
        return fail(DaredoveError::network(
            HttpFailure{network_failure_text({CURLE_ABORTED_BY_CALLBACK, 0, 0, {}})}));
    }
    if (!found) return fail(lookup_failed(target->host, found.error()));
    return curl_resolve_entry(*target, *found);
}

}  // namespace daredove
