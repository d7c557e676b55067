// Any JSON value read through the strict reader into a nlohmann::json DOM, for documents whose
// shape is looked at piece by piece (a service answer read with JSON pointers, a mod's free-form
// metadata). Integer literals stay integers (unsigned when not negative); other numbers are
// floating point. A key given twice keeps its last value.
#pragma once

#include <nlohmann/json.hpp>

#include "json/record.hpp"

namespace daredove::json {

template <>
struct Codec<nlohmann::json> {
    static bool read(Reader& reader, nlohmann::json& value);
    static void write(Writer& writer, const nlohmann::json& value);
};

}  // namespace daredove::json
