// An asset index: every asset name with the SHA-1 and size of its object.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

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

}  // namespace daredove
