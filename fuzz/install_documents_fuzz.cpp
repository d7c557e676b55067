// Feeds arbitrary text to the readers of downloaded installation documents (version files,
// asset indexes, runtime indexes and manifests; the first byte picks which) and checks that
// every path built from what they accept stays inside its folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/common/safe_paths.hpp"
#include "game/install/asset_index.hpp"
#include "game/install/libraries.hpp"
#include "game/install/version_json.hpp"
#include "game/java/runtime_manifest.hpp"

namespace {

// Runs one reader per input and passes the paths built from accepted documents to `check_inside`,
// which aborts on one that leaves `folder`. The checks work on the text of the paths alone, so the
// folder need not exist.
const std::filesystem::path folder = "/data/folder";

void check_inside(const std::filesystem::path& path) {
    const auto relative = path.lexically_relative(folder);
    // "/data/folder/a/../b" does stay inside but is refused too, as it differs from its normal
    // form.
    if (relative.empty() || path.lexically_normal() != path) std::abort();
    for (const auto& level : relative) {
        // "/data/other" becomes "../other" and fails here, as does the folder itself, which
        // becomes ".".
        if (level == ".." || level == ".") std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace daredove;
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The first byte only chooses the reader and is not part of the text: 5 % 4 is 1, an asset
    // index.
    switch (data[0] % 4) {
        case 0: {
            auto version = parse_version_json(text);
            if (!version) return 0;
            // Answers every request with the same fixed line, so the run needs no network.
            const BodyFetch fetch = [](const std::string&, const PieceSink& sink) -> Result<void> {
                sink("0123456789abcdef0123456789abcdef01234567  x.jar\n");
                return {};
            };
            // The Windows rules are tried on every host as well.
            for (const auto& platform : {host_platform(), windows_x64_platform()}) {
                auto resolved = resolve_libraries(*version, *version, folder, fetch, platform);
                if (!resolved) continue;
                for (const auto& item : resolved->items) check_inside(item.dest);
            }
            break;
        }
        case 1: {
            auto index = parse_asset_index(text);
            if (!index) return 0;
            auto items = asset_download_items(*index, folder, "http://assets");
            if (!items) return 0;
            for (const auto& item : *items) check_inside(item.dest);
            break;
        }
        case 2: {
            auto manifest = parse_runtime_manifest(text);
            if (!manifest) return 0;
            for (const auto& [relative, file] : manifest->files) {
                // A refused name is fine; only an accepted one must hold.
                if (auto dest = relative_inside(folder, relative)) check_inside(*dest);
            }
            break;
        }
        // No paths are built from these two, so they only have to get through the text.
        default:
            (void)parse_runtime_index(text);
            (void)parse_version_manifest(text);
            break;
    }
    return 0;
}
