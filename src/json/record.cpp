/*
 * Builds the wording that names a record in reading errors, such as `struct Mode with 1 element`.
 */
#include "json/record.hpp"

#include <fmt/format.h>

namespace daredove::json::detail {

std::string struct_text(std::string_view name) { return fmt::format("struct {}", name); }

std::string length_text(std::string_view name, std::size_t fields) {
    // Zero also takes the plural: `0 elements`.
    return fmt::format("struct {} with {} element{}", name, fields, fields == 1 ? "" : "s");
}

}  // namespace daredove::json::detail
