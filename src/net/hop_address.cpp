/*
 * Parses request and proxy addresses with libcurl's own URL parser, so that host and port come out
 * as libcurl will ask for them. `hop_address` and `environment_proxy` both end in `read_hop`,
 * which normalises the parts and refuses what it cannot read. `needs_lookup` then tells whether
 * the host is a name to resolve, and `curl_resolve_entry` joins the addresses found to the same
 * host and port.
 */
#include "net/hop_address.hpp"

#include <arpa/inet.h>

#include <cstdlib>

#include "net/curl_handles.hpp"

namespace daredove {

namespace {

// libcurl allocates the text, so it is copied and freed here. A part that is absent and one that
// cannot be read both give nullopt.
std::optional<std::string> url_part(CURLU* url, CURLUPart part, unsigned int flags) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) return std::nullopt;
    std::string value(text);
    curl_free(text);
    return value;
}

std::string lower_case(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Scheme, host and port of a parsed address; `default_port` when it names none and libcurl
// knows no port of its scheme.
std::optional<HopAddress> read_hop(CURLU* url, std::optional<std::uint16_t> default_port) {
    auto scheme = url_part(url, CURLUPART_SCHEME, 0);
    auto host = url_part(url, CURLUPART_HOST, CURLU_PUNYCODE);
    // Punycode conversion fails in a libcurl built without IDN support; the host is then taken as
    // written.
    if (!host) host = url_part(url, CURLUPART_HOST, 0);
    if (!scheme || !host || host->empty()) return std::nullopt;
    // With a caller's default, a missing port must come back as none for that default to apply.
    // Without one, libcurl fills in the scheme's port, 443 for https.
    auto port = url_part(url, CURLUPART_PORT, default_port ? 0u : CURLU_DEFAULT_PORT);
    if (!port && !default_port) return std::nullopt;
    const long number = port ? std::strtol(port->c_str(), nullptr, 10) : *default_port;
    if (number <= 0 || number > 65535) return std::nullopt;
    if (host->size() > 1 && host->back() == '.') host->pop_back();
    return HopAddress{lower_case(*scheme), lower_case(*host), static_cast<std::uint16_t>(number)};
}

}  // namespace

std::optional<HopAddress> hop_address(std::string_view url) {
    UrlHandle parsed(curl_url());
    // Schemes libcurl does not support still parse here, which leaves refusing them to the caller.
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(),
                                CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return std::nullopt;
    }
    return read_hop(parsed.get(), std::nullopt);
}

bool needs_lookup(std::string_view host) {
    if (host.empty() || host.front() == '[') return false;
    const std::string name(host);
    unsigned char address[16];
    if (::inet_pton(AF_INET, name.c_str(), address) == 1) return false;
    if (::inet_pton(AF_INET6, name.c_str(), address) == 1) return false;
    const std::string lower = lower_case(name);
    return lower != "localhost" && !lower.ends_with(".localhost");
}

std::string curl_resolve_entry(const HopAddress& where, const std::vector<std::string>& addresses) {
    std::string entry = "+" + where.host + ":" + std::to_string(where.port) + ":";
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        if (i > 0) entry += ',';
        const bool v6 = addresses[i].find(':') != std::string::npos;
        entry += v6 ? "[" + addresses[i] + "]" : addresses[i];
    }
    return entry;
}

std::optional<HopAddress> environment_proxy(std::string_view scheme) {
    std::string name = lower_case(std::string(scheme)) + "_proxy";
    const char* value = std::getenv(name.c_str());
    // A variable that is set but empty is not null, so it stops the search: an empty https_proxy
    // gives no proxy even when all_proxy names one.
    if (value == nullptr && name != "http_proxy") {
        for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        value = std::getenv(name.c_str());
    }
    if (value == nullptr) value = std::getenv("all_proxy");
    if (value == nullptr) value = std::getenv("ALL_PROXY");
    if (value == nullptr || value[0] == '\0') return std::nullopt;
    std::string proxy(value);
    // "proxy.example:3128" has no scheme and would not parse as an absolute address.
    if (proxy.find("://") == std::string::npos) proxy = "http://" + proxy;
    UrlHandle parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, proxy.c_str(),
                                CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return std::nullopt;
    }
    const bool https = lower_case(proxy.substr(0, 8)) == "https://";
    return read_hop(parsed.get(), static_cast<std::uint16_t>(https ? 443 : 1080));
}

}  // namespace daredove
