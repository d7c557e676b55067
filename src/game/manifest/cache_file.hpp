// The cached catalogue on disk: one file holding the signature text and the document of one
// accepted copy, so that a single rename replaces both and a kill or a power cut leaves either
// the old pair or the new one. Layout: the line "daredove-catalogue", the signature's length in
// bytes as a decimal line, the signature text, then the document's bytes to the end.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace daredove {

// The name of the cache file in the cache folder.
inline constexpr std::string_view catalogue_cache_name = "catalogue.cache";

struct CatalogueCopy {
    std::string document;
    std::string signature;
};

std::string encode_catalogue_cache(const CatalogueCopy& copy);

// None when the bytes are not in the layout above.
std::optional<CatalogueCopy> decode_catalogue_cache(std::string_view bytes);

}  // namespace daredove
