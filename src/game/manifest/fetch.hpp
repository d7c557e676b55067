// Obtaining the catalogue: the last accepted copy is kept in the data folder's "manifest"
// folder as one file (cache_file.hpp; the pair "manifest.json" and "manifest.json.sig" that
// earlier launchers wrote is read until a copy is accepted, then removed); every load reads
// it, fetches a fresh copy from the content server (or from the folder named by
// BRISEL_MANIFEST_DIR), verifies it and keeps the newer of the two by serial.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "game/manifest/manifest.hpp"
#include "lib/error.hpp"
#include "net/endpoints.hpp"
#include "net/http_client.hpp"

namespace daredove {

// The catalogue's address on the content server; the signature's is the same plus ".sig".
std::string catalogue_address(const Endpoints& endpoints);

// The cache-and-fetch procedure. Falls back to the cached copy when the fresh one cannot be
// had, is refused or is older; then `ManifestUnavailable` (nothing fetched, nothing cached),
// the refusal of the fresh copy (nothing cached), or `Io` (the cache cannot be written).
// Diagnostic lines go to the standard error stream.
Result<Manifest> fetch_manifest(const std::filesystem::path& cache_folder, const HttpClient& client,
                                const Endpoints& endpoints);

// The entry for commands: the data-folder layout, the launcher's client, `fetch_manifest`.
// With a time limit, each request for a fresh copy is bounded by it (a copy that cannot be had
// in time leaves the cached one).
Result<Manifest> load_manifest(const Endpoints& endpoints,
                               std::optional<std::chrono::milliseconds> time_limit = std::nullopt);

}  // namespace daredove
