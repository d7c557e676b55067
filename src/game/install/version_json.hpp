// Mojang's version manifest and the version files (Mojang's own and Fabric loader profiles),
// as the launcher reads them. The files are kept on disk exactly as downloaded; these records
// are only read, never written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/install/rules.hpp"
#include "lib/error.hpp"

namespace daredove {

struct ManifestEntry {
    std::string id;
    std::string url;
    std::string sha1;
};

struct VersionManifest {
    std::vector<ManifestEntry> versions;
};

struct Arguments {
    std::vector<Argument> game;
    std::vector<Argument> jvm;
};

struct Artifact {
    std::optional<std::string> path;
    std::string url;
    std::optional<std::string> sha1;
    std::optional<std::uint64_t> size;
};

struct LibraryDownloads {
    std::optional<Artifact> artifact;
};

struct Library {
    std::string name;
    std::optional<LibraryDownloads> downloads;
    std::optional<std::string> url;
    std::optional<std::string> sha1;
    std::optional<std::uint64_t> size;
    std::vector<Rule> rules;
};

struct AssetIndexRef {
    std::string id;
    std::string url;
    std::string sha1;
    std::uint64_t size = 0;
};

struct VersionDownloads {
    Artifact client;
};

struct JavaVersion {
    std::string component;
};

struct LoggingFile {
    std::string id;
    std::string url;
    std::string sha1;
    std::uint64_t size = 0;
};

struct LoggingClient {
    std::string argument;
    LoggingFile file;
};

struct Logging {
    std::optional<LoggingClient> client;
};

struct VersionJson {
    std::string id;
    std::optional<std::string> main_class;
    Arguments arguments;
    std::vector<Library> libraries;
    std::optional<AssetIndexRef> asset_index;
    std::optional<VersionDownloads> downloads;
    std::optional<JavaVersion> java_version;
    std::optional<Logging> logging;
    std::optional<std::string> type;
};

// One version file from its bytes: Json with the reader's description when they do not read.
Result<VersionJson> parse_version_json(std::string_view text);

// Reads and parses the version file at `path`: Io when it cannot be read, Json when it does
// not parse.
Result<VersionJson> read_version_json(const std::filesystem::path& path);

// Mojang's version manifest from the body of its answer; Json when it does not read (the caller
// reports that as a network failure).
Result<VersionManifest> parse_version_manifest(std::string_view text);

}  // namespace daredove
