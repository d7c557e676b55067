/*
 * Tests JSON syntax without building a value or throwing on malformed text.
 */
#include "shell/json_text.hpp"

#include <nlohmann/json.hpp>

namespace daredove {

bool is_json(std::string_view text) { return nlohmann::json::accept(text); }

}  // namespace daredove
