/*
 * Turns an asset index into a download list, going through a map keyed by hash so that names
 * sharing an object cost one download.
 */
#include "game/install/asset_index.hpp"

#include "game/common/safe_paths.hpp"

namespace daredove {

Result<std::vector<DownloadItem>> asset_download_items(const AssetIndex& index,
                                                       const std::filesystem::path& objects_folder,
                                                       const std::string& asset_base) {
    std::map<std::string, std::uint64_t> by_hash;
    for (const auto& [name, object] : index.objects) by_hash[object.hash] = object.size;
    std::vector<DownloadItem> items;
    items.reserve(by_hash.size());
    for (const auto& [hash, size] : by_hash) {
        // Checked before the hash becomes part of a url and a path: a separator or ".." in it
        // could otherwise lead outside objects_folder. One bad hash fails the whole list.
        if (!is_sha1_hex(hash)) return fail(invalid_asset_hash(hash));
        const std::string prefix = hash.substr(0, 2);
        items.push_back(DownloadItem{size, ExpectedHash::sha1(hash),
                                     asset_base + "/" + prefix + "/" + hash,
                                     objects_folder / prefix / hash, false});
    }
    return items;
}

}  // namespace daredove
