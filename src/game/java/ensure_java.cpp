/*
 * Installs one Java runtime component and returns the path of its program. The index leads to a
 * manifest, which is checked against the index before it is parsed, and the manifest lists the
 * folders, files and links to create. All names are resolved before the first folder is made, and
 * links follow once the downloads have succeeded. Any failing step ends the call with its error.
 */
#include "game/java/ensure_java.hpp"

#include "crypto/digest.hpp"
#include "game/common/safe_paths.hpp"
#include "game/download/downloader.hpp"
#include "game/download/fetch_body.hpp"
#include "game/java/runtime_links.hpp"
#include "game/java/runtime_manifest.hpp"
#include "lib/propagate.hpp"
#include "net/failure_text.hpp"

namespace daredove {

namespace {

// A document from `url` that does not read is an unexpected answer of its host.
DaredoveError undecodable(const std::string& url, const DaredoveError& error) {
    return DaredoveError::network(unexpected_answer(url, error.text()));
}

// The used entry's digest and size must read in their types, as the rest of the index does.
Result<void> published_values_read(const std::string& index_url,
                                   const RuntimeManifestRef& reference) {
    // The digest comes first, so its fault is the one reported when both are unreadable.
    for (const auto* fault : {&reference.sha1.fault, &reference.size.fault}) {
        if (*fault) return fail(undecodable(index_url, (*fault)->to_error()));
    }
    return {};
}

// The manifest checked against what the index publishes for it.
bool matches_reference(const std::string& body, const RuntimeManifestRef& reference) {
    // The cheap size comparison comes first and spares hashing a body of the wrong length. A value
    // the index leaves out is not compared.
    if (reference.size.value && body.size() != *reference.size.value) return false;
    if (!reference.sha1.value) return true;
    return sha1_hex(body) == *reference.sha1.value;
}

}  // namespace

Result<std::filesystem::path> ensure_java(const std::filesystem::path& runtimes_folder,
                                          const std::string& component, const BodyFetch& fetch,
                                          const InstallReporter& progress,
                                          const JavaSource& source, FileSystemSync& written) {
    const std::string index_url = source.launcher_meta + std::string(runtime_index_path);
    auto index_body = DAREDOVE_TRY(fetch_body(fetch, index_url));
    auto index = parse_runtime_index(index_body);
    if (!index) return fail(undecodable(index_url, index.error()));

    const std::string& platform_key = source.platform.runtime_platform;
    // It stays null when the platform is unknown, the component is missing or its list is empty;
    // all three end as an unsupported platform. Otherwise it points into `index`, which must stay
    // unchanged while it is used.
    const RuntimeEntry* entry = nullptr;
    if (auto platform = index->find(platform_key); platform != index->end()) {
        if (auto found = platform->second.find(component);
            found != platform->second.end() && !found->second.empty()) {
            // When several entries are listed, the first one is used.
            entry = &found->second.front();
        }
    }
    if (entry == nullptr) {
        return fail(DaredoveError::unsupported_platform(platform_key + ", " + component));
    }

    // This must precede matches_reference, which looks only at the values and not at their faults.
    // Only the chosen entry is tested, so a bad value for another platform does no harm.
    DAREDOVE_TRY(published_values_read(index_url, entry->manifest));
    auto manifest_body = DAREDOVE_TRY(fetch_body(fetch, entry->manifest.url));
    if (!matches_reference(manifest_body, entry->manifest)) {
        return fail(DaredoveError::corrupted(entry->manifest.url));
    }
    auto manifest = parse_runtime_manifest(manifest_body);
    if (!manifest) return fail(undecodable(entry->manifest.url, manifest.error()));

    // The component name becomes a folder name, so it goes through child_named before it is joined
    // to the runtimes folder.
    auto runtime_folder = DAREDOVE_TRY(child_named(runtimes_folder, component));

    // Every name is checked before anything is written.
    std::vector<std::pair<std::filesystem::path, const RuntimeFile*>> places;
    // Links are resolved here too, although their destination is not used below: a link with a bad
    // name then fails before anything is written. The stored pointers refer into `manifest`.
    for (const auto& [relative, file] : manifest->files) {
        auto dest = DAREDOVE_TRY(relative_inside(runtime_folder, relative));
        places.emplace_back(std::move(dest), &file);
    }
    std::vector<DownloadItem> items;
    for (const auto& [dest, file] : places) {
        if (file->type == RuntimeFile::Type::Directory) {
            std::error_code error;
            // A folder that already exists is not an error, so a repeated run passes through here.
            std::filesystem::create_directories(dest, error);
            if (error) return fail(DaredoveError::io(IoFailure::from_error_code(error)));
        } else if (file->type == RuntimeFile::Type::File) {
            // The item takes the digest and size of the `raw` form, and the executable flag
            // travels with it to the downloader.
            items.push_back(DownloadItem{file->raw.size, ExpectedHash::sha1(file->raw.sha1),
                                         file->raw.url, dest, file->executable});
        }
    }
    DAREDOVE_TRY(download_all(
        std::move(items), fetch,
        [&](std::uint64_t done, std::uint64_t total) {
            progress(InstallProgress{"java", done, total});
        },
        written));

    // Links wait for a second pass so that a failed download returns before any link is placed.
    for (const auto& [relative, file] : manifest->files) {
        if (file.type != RuntimeFile::Type::Link) continue;
        DAREDOVE_TRY(place_runtime_link(runtime_folder, relative, file.target));
    }
    // The path is only composed here; whether the manifest supplied that program is not tested.
    return runtime_folder / source.platform.java_program;
}

}  // namespace daredove
