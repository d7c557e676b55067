// Symbolic links of a runtime. A link is made only when what it points at stays inside the
// runtime folder, whatever other links lie on the way.
#pragma once

#include <filesystem>
#include <string_view>

#include "lib/error.hpp"

namespace daredove {

// Whether a link placed in a folder `depth` levels below the runtime folder may point at
// `target`: relative, its ".." levels only at the front and no more of them than `depth`.
bool link_target_stays_inside(std::string_view target, std::size_t depth);

// Makes the link at `relative_path` in the runtime folder point at `target`, replacing an older
// link or file there; a link to `target` that another install placed meanwhile is success.
// InvalidVersion when the link or its target would leave the folder.
Result<void> place_runtime_link(const std::filesystem::path& runtime_folder,
                                std::string_view relative_path, std::string_view target);

}  // namespace daredove
