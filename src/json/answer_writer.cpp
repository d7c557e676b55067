/*
 * Returns a text quoted and escaped by append_quoted, starting from an empty string.
 */
#include "json/answer_writer.hpp"

#include "json/writer.hpp"

namespace daredove {

std::string json_string(std::string_view text) {
    std::string out;
    json::append_quoted(out, text);
    return out;
}

}  // namespace daredove
