// Uploaded jars come straight from the page: whatever the bytes, inspecting them must end in a
// result or none, never a crash.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "game/mods/upload_name.hpp"
#include "game/mods/jar_inspection.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    (void)daredove::inspect_mod_bytes(bytes);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)daredove::deserialize_fabric_mod(text);
    (void)daredove::decode_upload_name(text);
    return 0;
}
