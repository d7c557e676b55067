// JSON text that crosses the page bridge.
#pragma once

#include <string_view>

#include "json/answer_writer.hpp"

namespace daredove {

// Whether the text is one well-formed JSON value.
bool is_json(std::string_view text);

}  // namespace daredove
