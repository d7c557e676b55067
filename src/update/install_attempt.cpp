/*
 * Keeps one small JSON record in the cache root: the version an installer was started from and the
 * version it was to bring. Writing, reading and deleting build the same path, and an empty cache
 * root makes them do nothing or report failure. The version check reads the record back, so a lost
 * or damaged one counts as no earlier attempt.
 */
#include "update/install_attempt.hpp"

#include <system_error>

#include "json/record.hpp"
#include "lib/fs.hpp"

namespace daredove {

constexpr auto json_record(json::Of<InstallAttempt>) {
    return json::record("InstallAttempt", json::required("from", &InstallAttempt::from_version),
                        json::required("to", &InstallAttempt::to_version));
}

std::filesystem::path install_attempt_file(const std::filesystem::path& cache_root) {
    return cache_root / "last-install.json";
}

bool record_install_attempt(const std::filesystem::path& cache_root,
                            const InstallAttempt& attempt) {
    if (cache_root.empty()) return false;
    std::error_code error;
    std::filesystem::create_directories(cache_root, error);
    return !error &&
           write_file_atomically(install_attempt_file(cache_root), json::write_compact(attempt))
               .has_value();
}

void forget_install_attempt(const std::filesystem::path& cache_root) {
    if (cache_root.empty()) return;
    std::error_code ignored;
    std::filesystem::remove(install_attempt_file(cache_root), ignored);
}

std::optional<InstallAttempt> read_install_attempt(const std::filesystem::path& cache_root) {
    if (cache_root.empty()) return std::nullopt;
    const auto text = read_whole_file(install_attempt_file(cache_root), 4096);
    if (!text) return std::nullopt;
    auto attempt = json::read<InstallAttempt>(*text);
    if (!attempt) return std::nullopt;
    return *attempt;
}

bool installer_left_version_unchanged(const std::filesystem::path& cache_root,
                                      const std::string& running, const std::string& offered) {
    const std::optional<InstallAttempt> last = read_install_attempt(cache_root);
    // Both fields must match exactly. With a record of 1.0 to 1.1, running 1.1 gives false because
    // the version did change, and an offer of 1.2 gives false because it was not tried yet.
    return last && last->from_version == running && last->to_version == offered;
}

}  // namespace daredove
