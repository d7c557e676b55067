#include "shell/assets.hpp"

#include <brotli/decode.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace daredove {

AssetTable::AssetTable(std::span<const EmbeddedAsset> entries,
                       std::span<const std::string_view> digests)
    : entries_(entries), digests_(digests) {
    for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].path, i);
}

std::optional<std::vector<std::uint8_t>> AssetTable::lookup(std::string_view path) const {
    auto found = index_.find(path);
    if (found == index_.end()) return std::nullopt;
    const EmbeddedAsset& entry = entries_[found->second];
    std::vector<std::uint8_t> bytes(entry.file_size);
    std::size_t decoded = bytes.size();
    BrotliDecoderResult result = BrotliDecoderDecompress(entry.compressed_size, entry.compressed,
                                                         &decoded, bytes.data());
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != entry.file_size) {
        // The build wrote this stream; a broken one is a fault of the program itself.
        std::fprintf(stderr, "[shell] fichier intégré illisible : %.*s\n",
                     static_cast<int>(path.size()), path.data());
        std::abort();
    }
    return bytes;
}

std::string_view asset_content_type(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> types = {{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".webp", "image/webp"},
        {".jpg", "image/jpeg"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".ttf", "font/ttf"},
        {".txt", "text/plain; charset=utf-8"},
    }};
    for (const auto& [extension, type] : types) {
        if (path.ends_with(extension)) return type;
    }
    return "application/octet-stream";
}

std::string_view page_content_security_policy() {
    return "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
           "img-src 'self' https: data: blob:; font-src 'self' data:; connect-src 'self'; "
           "media-src 'self'; worker-src 'self' blob:; frame-src 'none'; object-src 'none'; "
           "base-uri 'none'; form-action 'none'";
}

}  // namespace daredove
