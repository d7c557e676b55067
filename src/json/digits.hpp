// The decimal digits of JSON's number literals.
#pragma once

namespace daredove::json {

constexpr bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace daredove::json
