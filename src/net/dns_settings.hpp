// Where the launcher asks its name lookups (the HTTP client's and the server status's).
#pragma once

#include <optional>
#include <string>

namespace daredove {

struct DnsSettings {
    // Name servers as c-ares writes them ("127.0.0.1:5353"); none: the system's configuration.
    std::optional<std::string> servers;
};

}  // namespace daredove
