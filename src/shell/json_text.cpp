#include "shell/json_text.hpp"

#include <nlohmann/json.hpp>

namespace daredove {

std::string json_string(std::string_view text) {
    return nlohmann::json(std::string(text)).dump(-1, ' ', false,
                                                  nlohmann::json::error_handler_t::replace);
}

bool is_json(std::string_view text) { return nlohmann::json::accept(text); }

}  // namespace daredove
