// The update manifest published at the updater's endpoint, and the choice of the installer for
// this platform among its entries.
//
//   {"version": "v0.3.1", "notes": "...", "pub_date": "2026-12-01T10:00:00Z",
//    "platforms": {"linux-x86_64-setup": {"url": "https://...", "signature": "<Base64>"}}}
//
// Without `platforms`, the installer's `url` and `signature` stand at the top level.
#pragma once

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "update/semver.hpp"

namespace daredove {

// The manifest's version: a semantic version, leading "v" characters ignored.
struct ManifestVersion {
    SemVer value;
};

struct PlatformEntry {
    std::string url;
    std::string signature;
};

constexpr auto json_record(json::Of<PlatformEntry>) {
    return json::record("PlatformEntry", json::required("url", &PlatformEntry::url),
                        json::required("signature", &PlatformEntry::signature));
}

struct UpdateManifest {
    ManifestVersion version;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    std::optional<std::map<std::string, PlatformEntry>> platforms;
    std::optional<std::string> url;
    std::optional<std::string> signature;
};

constexpr auto json_record(json::Of<UpdateManifest>) {
    return json::record("UpdateManifest", json::required("version", &UpdateManifest::version),
                        json::optional("notes", &UpdateManifest::notes),
                        json::optional("pub_date", &UpdateManifest::pub_date),
                        json::optional("platforms", &UpdateManifest::platforms),
                        json::optional("url", &UpdateManifest::url),
                        json::optional("signature", &UpdateManifest::signature));
}

// What the launcher is built for: the operating system, the architecture and the kind of
// installer it is packaged with.
struct UpdateTarget {
    std::string os;
    std::string arch;
    std::string installer_kind;
};

// This build's target on Linux: "linux", the host's architecture, an ELF setup program.
UpdateTarget linux_update_target();
// The Windows build's target: "windows", "x86_64", an NSIS setup program.
UpdateTarget windows_update_target();

// "<os>-<arch>-<kind>", then "<os>-<arch>".
std::vector<std::string> platform_keys(const UpdateTarget& target);

// The installer's address and signature for the target; the updater's text when the manifest
// has none.
std::expected<PlatformEntry, std::string> installer_entry(const UpdateManifest& manifest,
                                                          const UpdateTarget& target);

}  // namespace daredove

namespace daredove::json {

template <>
struct Codec<ManifestVersion> {
    static bool read(Reader& reader, ManifestVersion& value);
    static void write(Writer& writer, const ManifestVersion& value);
};

}  // namespace daredove::json
