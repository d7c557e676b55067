// Mojang's Java-runtime index (platform → component → entries) and a runtime's manifest
// (every folder, file and link of the runtime).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/reader.hpp"
#include "lib/error.hpp"

namespace daredove {

// A value that the index publishes beside a manifest's address. Every entry of the index is
// read, but only the entry used must give it in its right type: elsewhere an ill-typed value
// is ignored. The reader's fault is kept for when the entry is used.
template <class T>
struct Published {
    std::optional<T> value;
    std::optional<json::ReadError> fault;
};

struct RuntimeManifestRef {
    std::string url;
    // Where the index publishes them, the manifest is checked against these.
    Published<std::string> sha1;
    Published<std::uint64_t> size;
};

struct RuntimeEntry {
    RuntimeManifestRef manifest;
};

// platform → component → entries (only the first is used).
using RuntimeIndex = std::map<std::string, std::map<std::string, std::vector<RuntimeEntry>>>;

struct RawFile {
    std::string url;
    std::string sha1;
    std::uint64_t size = 0;
};

struct RuntimeFile {
    enum class Type { Directory, File, Link };
    Type type = Type::Directory;
    RawFile raw;              // File
    bool executable = false;  // File
    std::string target;       // Link
};

struct RuntimeManifest {
    std::map<std::string, RuntimeFile> files;  // relative path → entry
};

// Json with the reader's description when the text does not read.
Result<RuntimeIndex> parse_runtime_index(std::string_view text);
Result<RuntimeManifest> parse_runtime_manifest(std::string_view text);

}  // namespace daredove
