// A throw-away self-signed certificate for 127.0.0.1, written as PEM files into `folder`:
// a TLS fake built on it must be refused by a client that checks certificates.
#pragma once

#include <filesystem>

#include "fakes/fake_server.hpp"

namespace daredove::testing {

TlsFiles make_self_signed_certificate(const std::filesystem::path& folder);

}  // namespace daredove::testing
