// Sets or clears an environment variable for the life of the object, then restores it.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace daredove::testing {

class ScopedEnv {
  public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::optional<std::string> previous_;
};

// The variables libcurl takes a proxy from.
inline constexpr std::array<const char*, 6> proxy_variables = {
    "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"};

// No proxy from the developer's environment may divert loopback requests: every variable of
// `proxy_variables` is cleared for the life of the object.
class NoProxyFromEnvironment {
  public:
    NoProxyFromEnvironment();

  private:
    std::vector<std::unique_ptr<ScopedEnv>> cleared_;
};

}  // namespace daredove::testing
