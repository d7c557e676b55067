// A text as one JSON string literal: an answer that is one string, an error's sentence. An
// answer of more values is a record (json/record.hpp).
#pragma once

#include <string>
#include <string_view>

namespace daredove {

// A JSON string literal of the text.
std::string json_string(std::string_view text);

}  // namespace daredove
