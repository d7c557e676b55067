// The self-updater: asks the update endpoints whether a newer launcher is published, then
// downloads that release's installer into memory and verifies its minisign signature. Its
// failures are French texts saying what to do (update_texts.hpp); the commands put them after
// their own sentence, and the updater's own words go to "[update]" lines.
//
//   auto updater = Updater::build(updater_settings(endpoints, public_key, arguments));
//   auto found = updater->check();                  // a newer release, or none
//   auto installer = download_installer(*found->release, on_progress);  // verified bytes
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "net/http_client.hpp"
#include "update/update_manifest.hpp"

namespace daredove {

template <typename T>
using UpdateResult = std::expected<T, std::string>;

// The installer is held in memory until it is verified: a larger answer is refused.
inline constexpr std::uint64_t kMaxInstallerBytes = 512ull * 1024 * 1024;

struct UpdaterSettings {
    std::vector<std::string> endpoints;  // https addresses of the update manifest, in order
    std::string public_key;              // Base64 of the minisign public-key file
    std::string current_version;         // the running launcher's version
    UpdateTarget target;
    std::vector<std::string> launcher_arguments;  // this process's own, without the program
    HttpClientOptions http;
    std::uint64_t max_installer_bytes = kMaxInstallerBytes;
    // The whole exchange of one endpoint's manifest (a few KiB): one that trickles on for
    // longer is given up like a stalled one.
    std::chrono::milliseconds manifest_time_limit = std::chrono::seconds(30);
};

// The launcher's settings: the application context's endpoints and update key, this build's
// version and target, the updater's own User-Agent, and a stall rule that ends a download
// from which nothing arrives for 30 s, however slow one that moves may be. `arguments` are the
// process arguments, the program path first.
UpdaterSettings updater_settings(std::vector<std::string> endpoints, std::string public_key,
                                 const std::vector<std::string>& arguments);

// One published release, as found by a check: what `install_update` needs to install it.
struct UpdateRelease {
    std::string version;       // canonical semantic-version text
    std::string download_url;  // the installer's absolute address
    std::string signature;     // Base64 of the installer's minisign signature file
    std::optional<std::string> notes;     // carried along, never shown
    std::optional<std::string> pub_date;  // carried along, never shown
    UpdaterSettings settings;             // the settings it was found with
};

// What a download reports after each received piece.
struct UpdateProgress {
    std::uint64_t done = 0;
    std::optional<std::uint64_t> total;
};

constexpr auto json_record(json::Of<UpdateProgress>) {
    return json::record("UpdateProgress", json::required("done", &UpdateProgress::done),
                        json::optional("total", &UpdateProgress::total));
}

class Updater {
  public:
    // Refuses settings without an endpoint or with an endpoint that is not an https address.
    static UpdateResult<Updater> build(UpdaterSettings settings);

    // The newer release, or none when the endpoint answers 204 or publishes a version that is
    // not greater than the running one.
    UpdateResult<std::optional<UpdateRelease>> check() const;

  private:
    explicit Updater(UpdaterSettings settings);

    UpdaterSettings settings_;
};

// The endpoint with its placeholders ("{{current_version}}", "{{target}}", "{{arch}}",
// "{{bundle_type}}", plain or percent-encoded) replaced.
std::string endpoint_address(const std::string& endpoint, const UpdaterSettings& settings);

// Whether the Content-Length value is a plain decimal number: an optional "+", then digits,
// fitting in 64 bits.
std::optional<std::uint64_t> plain_content_length(const std::string& value);

// "404 Not Found": the code and its standard reason phrase.
std::string status_with_reason(long status);

// Downloads the release's installer (one GET, no time limit), calls `progress` after each
// received piece, and verifies the whole against the release's signature and key. Nothing is
// written anywhere.
UpdateResult<std::string> download_installer(
    const UpdateRelease& release, const std::function<void(const UpdateProgress&)>& progress);

}  // namespace daredove
