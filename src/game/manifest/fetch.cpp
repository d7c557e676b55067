/*
 * Chooses the catalogue from a cached copy and a freshly received one, both put through the same
 * verify_manifest check. The cache is read first, under a shared lock, and stays in hand as the
 * fallback whenever the fresh copy cannot be used. A fresh copy is stored, under an exclusive
 * lock, only once it is verified and its serial is not below the cached one. The bytes as received
 * are stored rather than the parsed record, so that the signature can be checked again on the next
 * load.
 */
#include "game/manifest/fetch.hpp"

#include <sys/file.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "game/download/fetch_body.hpp"
#include "game/download/http_fetch.hpp"
#include "game/manifest/cache_file.hpp"
#include "game/manifest/verify.hpp"
#include "lib/folder_lock.hpp"
#include "lib/fs.hpp"
#include "lib/paths.hpp"
#include "lib/propagate.hpp"
#include "lib/utf8.hpp"

namespace daredove {

namespace {

constexpr std::string_view catalogue_path = "/daredove/prod/manifest.json";
constexpr std::string_view document_name = "manifest.json";
constexpr std::string_view signature_name = "manifest.json.sig";

using Copy = CatalogueCopy;

void print_line(const std::string& line) { std::fputs((line + "\n").c_str(), stderr); }

Result<std::string> read_text_file(const std::filesystem::path& path) {
    auto bytes = DAREDOVE_TRY(read_file(path));
    if (!is_valid_utf8(bytes)) {
        return fail(DaredoveError::io(IoFailure::custom("stream did not contain valid UTF-8")));
    }
    return bytes;
}

// Being in the cache earns a copy no trust: it is verified again on each read. The reason for a
// refusal is dropped, as callers only need to know whether there is a usable copy.
std::optional<Manifest> verified(const Copy& copy, const Endpoints& endpoints) {
    if (!is_valid_utf8(copy.signature)) return std::nullopt;
    auto manifest = verify_manifest(copy.document, copy.signature, endpoints.catalogue_public_key);
    if (!manifest) return std::nullopt;
    return std::move(*manifest);
}

// The pair of files an earlier launcher wrote, read until the first copy accepted since.
std::optional<Copy> earlier_pair(const std::filesystem::path& cache_folder) {
    // Both halves are needed, since a document without its signature could not be verified.
    auto document = read_file(cache_folder / document_name);
    if (!document) return std::nullopt;
    auto signature = read_file(cache_folder / signature_name);
    if (!signature) return std::nullopt;
    return Copy{std::move(*document), std::move(*signature)};
}

// Missing, unreadable or refused: no cached copy, silently.
std::optional<Manifest> cached_copy(const std::filesystem::path& cache_folder,
                                    const Endpoints& endpoints) {
    std::error_code ignored;
    // Tested before locking, because the lock is taken on the folder itself and a first launch has
    // none yet. The error_code form makes a failed lookup count as no folder instead of throwing.
    if (!std::filesystem::is_directory(cache_folder, ignored)) return std::nullopt;
    // Shared, so several loads can read together, while write_cache waits with its exclusive lock
    // before replacing the file and removing the pair.
    FolderLock lock(cache_folder, LOCK_SH);
    // The single file comes first. If it is missing, badly laid out or refused, control falls
    // through to the earlier pair.
    if (auto bytes = read_file(cache_folder / catalogue_cache_name)) {
        if (auto copy = decode_catalogue_cache(*bytes)) {
            if (auto manifest = verified(*copy, endpoints)) return manifest;
        }
    }
    if (auto copy = earlier_pair(cache_folder)) return verified(*copy, endpoints);
    return std::nullopt;
}

Result<Copy> read_local_copy(const std::filesystem::path& folder) {
    auto document = DAREDOVE_TRY(read_file(folder / document_name));
    auto signature = DAREDOVE_TRY(read_text_file(folder / signature_name));
    return Copy{std::move(document), std::move(signature)};
}

// Both files are bounded like every document read into memory, so that a hostile server
// cannot make us hold an endless body.
Result<Copy> download_copy(const HttpClient& client, const Endpoints& endpoints) {
    const std::string address = catalogue_address(endpoints);
    const BodyFetch fetch = body_fetch(client);
    auto document = DAREDOVE_TRY(fetch_body(fetch, address));
    auto signature = DAREDOVE_TRY(fetch_body(fetch, address + ".sig"));
    // Bytes that are not UTF-8 do not fail the download. The altered text goes on to
    // verify_manifest, which decides on the signature.
    return Copy{std::move(document), utf8_lossy(signature)};
}

Result<Copy> received_copy(const HttpClient& client, const Endpoints& endpoints) {
    // An empty value still counts as set, because getenv returns null only for an absent variable.
    // When set, no request is made to the content server.
    if (const char* local_folder = std::getenv("BRISEL_MANIFEST_DIR")) {
        return read_local_copy(std::filesystem::path(local_folder));
    }
    return download_copy(client, endpoints);
}

Result<void> write_cache(const std::filesystem::path& cache_folder, const Copy& copy) {
    std::error_code error;
    std::filesystem::create_directories(cache_folder, error);
    if (error) return fail(DaredoveError::io(IoFailure::from_error_code(error)));
    // Loads at the same time take turns, so that the earlier pair is removed only after the one
    // file has replaced it.
    FolderLock lock(cache_folder, LOCK_EX);
    if (lock.error() != 0) return fail(DaredoveError::io(IoFailure::from_errno(lock.error())));
    DAREDOVE_TRY(
        write_file_atomically(cache_folder / catalogue_cache_name, encode_catalogue_cache(copy)));
    // Only once the one file is on disk: from now on an older copy can never come back.
    for (const std::string_view name : {document_name, signature_name}) {
        // A file that is already gone is not an error for remove, which is the usual case once the
        // first accepted copy has been written.
        std::filesystem::remove(cache_folder / name, error);
    }
    return {};
}

}  // namespace

std::string catalogue_address(const Endpoints& endpoints) {
    return endpoints.content_server + std::string(catalogue_path);
}

Result<Manifest> fetch_manifest(const std::filesystem::path& cache_folder, const HttpClient& client,
                                const Endpoints& endpoints) {
    std::optional<Manifest> cached = cached_copy(cache_folder, endpoints);

    auto received = received_copy(client, endpoints);
    if (!received) {
        // The caller receives either the cached copy or ManifestUnavailable, and neither carries
        // the cause, so a disk failure is logged here.
        if (received.error().kind() == DaredoveError::Kind::Io) {
            log_hidden_disk_failure(received.error().text());
        }
        print_line("[manifest] téléchargement impossible, repli sur le cache : " +
                   received.error().message());
        if (cached) return std::move(*cached);
        return fail(DaredoveError::manifest_unavailable());
    }

    auto fresh =
        verify_manifest(received->document, received->signature, endpoints.catalogue_public_key);
    if (!fresh) {
        // With nothing cached the refusal itself is returned, so a signed document of an
        // unsupported schema still reaches the caller as an outdated launcher.
        if (!cached) return fresh;
        print_line("[manifest] manifeste reçu refusé (" + fresh.error().message() +
                   "), repli sur le cache");
        return std::move(*cached);
    }

    // A valid signature does not show that a copy is recent, so the serial decides. With 42
    // cached, a received 41 is dropped and the cache stays as it is, while another 42 passes and
    // is written again.
    if (cached && fresh->serial < cached->serial) {
        print_line("[manifest] manifeste reçu plus ancien que le cache (" +
                   std::to_string(fresh->serial) + " < " + std::to_string(cached->serial) +
                   "), ignoré");
        return std::move(*cached);
    }

    // Stored before it is returned, so that the next load has this serial to compare against.
    DAREDOVE_TRY(write_cache(cache_folder, *received));
    return fresh;
}

Result<Manifest> load_manifest(const Endpoints& endpoints,
                               std::optional<std::chrono::milliseconds> time_limit) {
    auto paths = DAREDOVE_TRY(daredove_paths());
    HttpClientOptions options;
    options.user_agent = launcher_user_agent(endpoints);
    // The limit holds for each request, not for the load: with 5 seconds, the document and its
    // signature can together take close to 10.
    options.limits.total = time_limit;
    const HttpClient client(std::move(options));
    return fetch_manifest(paths.manifest, client, endpoints);
}

}  // namespace daredove
