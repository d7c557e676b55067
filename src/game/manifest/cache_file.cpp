/*
 * Packs a signature and a document into one byte string and unpacks it again, with a length prefix
 * so that neither part needs escaping.
 */
#include "game/manifest/cache_file.hpp"

#include <charconv>

namespace daredove {

namespace {

constexpr std::string_view kTag = "daredove-catalogue\n";

}  // namespace

std::string encode_catalogue_cache(const CatalogueCopy& copy) {
    std::string bytes(kTag);
    // An 88-byte signature gives the line "88", and the document then starts 88 bytes after that
    // line.
    bytes += std::to_string(copy.signature.size());
    bytes += '\n';
    bytes += copy.signature;
    bytes += copy.document;
    return bytes;
}

std::optional<CatalogueCopy> decode_catalogue_cache(std::string_view bytes) {
    if (!bytes.starts_with(kTag)) return std::nullopt;
    bytes.remove_prefix(kTag.size());
    const std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos || end == 0) return std::nullopt;
    std::size_t length = 0;
    const auto [stop, error] = std::from_chars(bytes.data(), bytes.data() + end, length);
    // Parsing must end exactly at the line break: "88x" stops early and is refused.
    if (error != std::errc{} || stop != bytes.data() + end) return std::nullopt;
    bytes.remove_prefix(end + 1);
    // Catches a file cut short inside the signature.
    if (length > bytes.size()) return std::nullopt;
    return CatalogueCopy{std::string(bytes.substr(length)), std::string(bytes.substr(0, length))};
}

}  // namespace daredove
