// Sets or clears an environment variable for the life of the object, then restores it.
#pragma once

#include <optional>
#include <string>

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

}  // namespace daredove::testing
