// A small document fetched whole into memory (version manifest, runtime index, ".sha1" files).
#pragma once

#include <cstddef>
#include <string>

#include "game/download/download_item.hpp"

namespace daredove {

// Far above any real document (an asset index is about 500 KiB); a longer body is abandoned as
// soon as it passes this, or before it starts when its announced length does, and counts as
// corrupted.
inline constexpr std::size_t max_document_bytes = 64u << 20;

Result<std::string> fetch_body(const BodyFetch& fetch, const std::string& url);

}  // namespace daredove
