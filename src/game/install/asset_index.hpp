// An asset index: every asset name with the SHA-1 and size of its object.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/download/download_item.hpp"
#include "lib/error.hpp"

namespace daredove {

struct AssetObject {
    std::string hash;
    std::uint64_t size = 0;
};

struct AssetIndex {
    std::map<std::string, AssetObject> objects;  // by name; a repeated name keeps the later
};

// Json with the reader's description when the text does not read.
Result<AssetIndex> parse_asset_index(std::string_view text);

// One download per distinct hash, in hash order; of equal hashes the size of the name that
// sorts last wins. InvalidVersion for a hash that is not 40 lower-case hexadecimal digits.
Result<std::vector<DownloadItem>> asset_download_items(const AssetIndex& index,
                                                       const std::filesystem::path& objects_folder,
                                                       const std::string& asset_base);

}  // namespace daredove
