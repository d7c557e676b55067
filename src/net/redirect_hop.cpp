/*
 * Builds the request for the next hop of a redirect chain from the current hop's method and body,
 * but from the first request's headers.
 */
#include "net/redirect_hop.hpp"

#include "net/hop_address.hpp"

namespace daredove {

namespace {

bool is_credential_header(const std::string& name) {
    std::string lower = name;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower == "authorization" || lower == "cookie";
}

}  // namespace

HttpHop next_hop(const HttpHop& first, const HttpHop& current, long status, std::string next) {
    HttpHop hop{current.method, std::move(next), current.body, {}};
    const bool post_to_get = (status == 301 || status == 302) && current.method == "POST";
    const bool see_other = status == 303 && current.method != "GET" && current.method != "HEAD";
    if (post_to_get || see_other) {
        hop.method = "GET";
        hop.body.reset();
    }
    // Filtering starts from the first request each time, so a chain that leaves the origin and
    // returns sends the credentials again. An unreadable first address counts as a different
    // origin.
    const std::optional<HopAddress> origin = hop_address(first.url);
    const bool same_origin = origin && origin == hop_address(hop.url);
    for (const auto& header : first.headers) {
        if (same_origin || !is_credential_header(header.first)) hop.headers.push_back(header);
    }
    return hop;
}

}  // namespace daredove
