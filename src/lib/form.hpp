// application/x-www-form-urlencoded: the token requests' bodies, the authorize address's query,
// and the reading of the redirect's query.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace daredove {

using FormPairs = std::vector<std::pair<std::string, std::string>>;

// A space becomes "+"; ASCII letters, digits, "*", "-", "." and "_" stay; every other byte
// becomes "%" and two upper-case hexadecimal digits.
std::string form_encode_component(std::string_view text);
// "key=value" pairs in the given order, joined by "&".
std::string form_encode(const FormPairs& pairs);
// "+" is a space, "%" and two hexadecimal digits that byte; then UTF-8 with invalid sequences
// replaced. A "%" not followed by two hexadecimal digits stays as it is.
std::string form_decode(std::string_view text);

// The decoded value of the first pair of the address's query (after "?", before "#") whose
// decoded key is `name`; none without a query or such a pair.
std::optional<std::string> query_param(std::string_view url, std::string_view name);

}  // namespace daredove
