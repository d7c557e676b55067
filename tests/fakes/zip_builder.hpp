// Builds small ZIP archives in memory for tests (jars with chosen entries).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace daredove::testing {

// Entry name and content, stored deflated. The same entries always give the same bytes.
using ZipEntries = std::vector<std::pair<std::string, std::string>>;

std::vector<std::uint8_t> make_zip(const ZipEntries& entries);

}  // namespace daredove::testing
