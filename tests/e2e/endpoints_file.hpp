// The service addresses of the launcher's test variant, written by the end-to-end test as a
// JSON object of `Endpoints` fields and read by the variant at start. Fields the file leaves
// out keep the values the program was built with.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "net/endpoints.hpp"

namespace daredove::testing {

// The endpoints the file names over `base`; nothing when the file is unreadable, not an
// object, or names a field that does not exist or is not a string.
std::optional<Endpoints> read_endpoints_file(const std::filesystem::path& file, Endpoints base);
void write_endpoints_file(const std::filesystem::path& file, const Endpoints& endpoints);

}  // namespace daredove::testing
