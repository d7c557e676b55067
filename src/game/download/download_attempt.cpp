/*
 * Decides whether an existing file can stand for a download, runs a single attempt and picks what
 * follows a failure. The attempt streams the body into a partial file, and put_in_place renames it
 * onto the destination once verified. Nothing here loops: retrying is left to the caller.
 */
#include "game/download/download_attempt.hpp"

#include <sys/stat.h>

#include "lib/propagate.hpp"

namespace daredove::download_attempt {

namespace {

// A program accepted in place keeps or gets its execute bits.
void ensure_executable(const std::filesystem::path& path, const struct stat& info) {
    // Only the owner's bit is tested, but all three are added: 0644 becomes 0755.
    if ((info.st_mode & S_IXUSR) == 0) ::chmod(path.c_str(), (info.st_mode & 07777) | 0111);
}

}  // namespace

DaredoveError too_long_error() {
    return DaredoveError::network(HttpFailure{"téléchargement trop long"});
}

Result<bool> already_in_place(const DownloadItem& item, bool by_digest) {
    struct stat info {};
    if (::stat(item.dest.c_str(), &info) != 0) return false;
    bool in_place = true;
    // A known size settles it without hashing unless a digest is both asked for and available;
    // with neither size nor digest, an existing file passes.
    if (item.size && !((item.keep_existing_only_by_digest || by_digest) && item.expected_hash)) {
        in_place = static_cast<std::uint64_t>(info.st_size) == *item.size;
    } else if (item.expected_hash) {
        auto digest =
            DAREDOVE_TRY(file_digest_hex(digest_algorithm(item.expected_hash->kind), item.dest));
        in_place = digest == item.expected_hash->hex;
    }
    if (in_place && item.executable) ensure_executable(item.dest, info);
    return in_place;
}

Result<void> put_in_place(PartialFile& partial, const DownloadItem& item, bool verified,
                          FileSystemSync& written) {
    if (!verified) return fail(DaredoveError::corrupted(item.url));
    if (item.executable) {
        DAREDOVE_TRY(partial.make_executable());
    }
    DAREDOVE_TRY(written.renaming());
    return partial.rename_onto(item.dest);
}

Result<dev_t> attempt(const BodyFetch& fetch, const DownloadItem& item, const Stop& stop,
                      FileSystemSync& written) {
    Attempt attempt(item, stop, written);
    return attempt.end(fetch(item.url, attempt.sink()));
}

// Cancelling wins over the deadline; with a limit of 3, failures 1 and 2 retry and the third gives
// up.
AfterFailure after_failure(int attempts_made, const Stop& stop) {
    if (stop.cancel_requested()) return AfterFailure::GiveUp;
    if (stop.past_deadline()) return AfterFailure::OutOfTime;
    return attempts_made < download_attempts ? AfterFailure::Retry : AfterFailure::GiveUp;
}

}  // namespace daredove::download_attempt
