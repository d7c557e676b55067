// Endpoints for tests: every service address on one loopback base (usually a FakeServer's
// base_url()); tests that fake several services set the fields of each one afterwards.
#pragma once

#include <string>

#include "net/endpoints.hpp"

namespace daredove::testing {

Endpoints loopback_endpoints(const std::string& base_url, std::string catalogue_public_key = "");

}  // namespace daredove::testing
