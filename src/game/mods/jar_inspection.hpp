// What a jar holds: a Fabric mod with its metadata, a mod of another loader, or no mod at all.
// Nothing here reports an error: whatever cannot be opened, read or parsed gives no result.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/any_value.hpp"
#include "json/record.hpp"

namespace daredove {

// The metadata of a Fabric mod, from the jar's "fabric.mod.json".
struct FabricMod {
    std::string id;
    std::optional<std::string> name;
    std::string version;
    // Dependency constraints by mod id, kept as JSON values ("minecraft" among them).
    std::map<std::string, nlohmann::json> depends;

    friend bool operator==(const FabricMod&, const FabricMod&) = default;
};

constexpr auto json_record(json::Of<FabricMod>) {
    return json::record("FabricMod", json::required("id", &FabricMod::id),
                        json::optional("name", &FabricMod::name),
                        json::required("version", &FabricMod::version),
                        json::defaulted("depends", &FabricMod::depends));
}

// A jar of another loader, named "Quilt", "NeoForge" or "Forge".
struct LoaderMod {
    std::string loader;

    friend bool operator==(const LoaderMod&, const LoaderMod&) = default;
};

using ModJarInfo = std::variant<FabricMod, LoaderMod>;

// Reads the text of "fabric.mod.json"; none when it is not a readable Fabric metadata object.
std::optional<FabricMod> deserialize_fabric_mod(std::string_view text);

// A "fabric.mod.json" that decompresses to more than this is unreadable; real ones are a few KiB.
inline constexpr std::size_t max_metadata_bytes = 4u << 20;

std::optional<ModJarInfo> inspect_mod_jar(const std::filesystem::path& jar);
std::optional<ModJarInfo> inspect_mod_bytes(std::span<const std::uint8_t> bytes);

// The regular ".jar" files (any letter case) directly in a folder, sorted by path; empty when the
// folder cannot be listed or is a link (links among its entries are left out too).
std::vector<std::filesystem::path> list_jar_files(const std::filesystem::path& folder);

}  // namespace daredove
