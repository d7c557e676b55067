// What the sign-in, the login chain and the account commands work with: the services'
// addresses, the vault, the timings, the clock and the diagnostic stream. The program builds one
// from its fixed production values; tests point it at loopback fakes and shorten the timings.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "auth/vault.hpp"
#include "net/endpoints.hpp"
#include "net/http_client.hpp"

namespace daredove {

struct AuthTimings {
    // From the moment the browser is asked to open until the redirect has been answered.
    std::chrono::milliseconds sign_in_deadline{std::chrono::seconds(300)};
    // How long a connection to the redirect listener has, from its acceptance, to send its
    // whole request head.
    std::chrono::milliseconds redirect_read{std::chrono::seconds(5)};
    // Every request to Microsoft, Xbox Live, XSTS and the Minecraft services.
    HttpLimits requests{
        .connect = std::chrono::seconds(30),
        .low_speed_bytes = 1,
        .low_speed_time = std::chrono::seconds(30),
        .total = std::chrono::milliseconds(std::chrono::seconds(30)),
    };
};

// Seconds since 1970-01-01 UTC from the system clock; 0 for a clock set before 1970.
std::uint64_t unix_now_seconds();

// A diagnostic line ("[auth] ...") to the standard error stream, with its line feed.
void write_diagnostic_line(const std::string& line);

struct AuthServices {
    const Endpoints& endpoints;
    Vault& vault;
    AuthTimings timings = {};
    std::function<std::uint64_t()> unix_now = unix_now_seconds;
    std::function<void(const std::string&)> diagnostic = write_diagnostic_line;

    // A new client with the client's defaults (no User-Agent) and the request bounds.
    HttpClient http_client() const {
        HttpClientOptions options;
        options.user_agent = std::nullopt;
        options.limits = timings.requests;
        return HttpClient(std::move(options));
    }
};

}  // namespace daredove
