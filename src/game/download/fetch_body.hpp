// A small document fetched whole into memory (version manifest, runtime index, ".sha1" files).
#pragma once

#include <string>

#include "game/download/download_item.hpp"

namespace daredove {

Result<std::string> fetch_body(const BodyFetch& fetch, const std::string& url);

}  // namespace daredove
