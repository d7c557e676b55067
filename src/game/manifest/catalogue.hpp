// The body of the page's `get_catalogue` command.
#pragma once

#include <string>

#include "game/manifest/manifest.hpp"
#include "lib/error.hpp"
#include "net/endpoints.hpp"

namespace daredove {

// The catalogue as the page reads it: compact JSON written from the record, keys in the
// record's order, absent values as null, a mode's absent host left out, no mod body.
std::string catalogue_answer(const Manifest& manifest);

// Loads the catalogue (no launcher-version gate) and answers it; the error's message is the
// command's error text.
Result<std::string> get_catalogue(const Endpoints& endpoints);

}  // namespace daredove
