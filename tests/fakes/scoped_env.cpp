/*
 * Changes environment variables through one helper, where an empty optional means unset, so
 * setting and restoring follow the same path.
 */
#include "fakes/scoped_env.hpp"

#include <cstdlib>

namespace daredove::testing {

namespace {
void put(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
        setenv(name.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name.c_str());
    }
}
}  // namespace

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    // Copied before put() changes the variable, which may invalidate the pointer; a variable that
    // was unset leaves previous_ empty and is unset again.
    if (const char* current = std::getenv(name_.c_str())) previous_ = current;
    put(name_, value);
}

ScopedEnv::~ScopedEnv() { put(name_, previous_); }

NoProxyFromEnvironment::NoProxyFromEnvironment() {
    for (const char* name : proxy_variables) {
        cleared_.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
    }
}

}  // namespace daredove::testing
