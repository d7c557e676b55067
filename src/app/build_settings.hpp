// Deployment values fixed when the program is built (CMake cache variables).
#pragma once

#include <string_view>

namespace daredove {

std::string_view updater_endpoint();
std::string_view updater_pubkey();

}  // namespace daredove
