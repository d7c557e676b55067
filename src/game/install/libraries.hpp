// Which libraries an installation uses and where each comes from: the Fabric profile's
// libraries replace the vanilla ones of the same identity, rules leave out what the platform
// does not need, and a library without a published digest gets it from the ".sha1" file that
// Maven repositories publish beside each artifact.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/common/target_platform.hpp"
#include "game/download/download_item.hpp"
#include "game/install/version_json.hpp"

namespace daredove {

struct ResolvedLibraries {
    std::vector<std::filesystem::path> classpath_entries;
    std::vector<DownloadItem> items;  // same order as the classpath entries
};

// group:artifact, or group:artifact:classifier for four pieces or more; the version never.
std::string library_key(std::string_view name);

// The Maven path of a coordinate (group:artifact:version[:classifier][@extension]).
std::optional<std::string> maven_path(std::string_view name);

// The first word of a ".sha1" body.
std::string first_word(std::string_view text);

// Network when a ".sha1" request fails; InvalidVersion for a path that would leave the
// libraries folder.
Result<ResolvedLibraries> resolve_libraries(const VersionJson& vanilla, const VersionJson& fabric,
                                            const std::filesystem::path& libraries_folder,
                                            const BodyFetch& fetch, const TargetPlatform& platform);

}  // namespace daredove
