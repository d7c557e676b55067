// Small helpers for JSON text that crosses the page bridge.
#pragma once

#include <string>
#include <string_view>

namespace daredove {

// The text as one JSON string literal; invalid UTF-8 becomes U+FFFD.
std::string json_string(std::string_view text);

// Whether the text is one well-formed JSON value.
bool is_json(std::string_view text);

}  // namespace daredove
