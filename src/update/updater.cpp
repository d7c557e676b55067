/*
 * Finds out whether a newer launcher is published. The settings are checked once when the updater
 * is built; a check then asks the endpoints in order until one settles the matter, and compares
 * the manifest's version with the running one. Some failures move on to the next endpoint and are
 * remembered, others end the check at once. A release that is found carries a copy of the
 * settings, so the download needs nothing else from the updater.
 */
#include "update/updater.hpp"

#include "json/reader.hpp"
#include "lib/propagate.hpp"
#include "net/failure_text.hpp"
#include "update/update_texts.hpp"

namespace daredove {

namespace {

constexpr std::uint64_t kMaxManifestBytes = 1024 * 1024;

bool is_https_address(std::string_view address) {
    constexpr std::string_view kScheme = "https://";
    return address.size() > kScheme.size() && address.substr(0, kScheme.size()) == kScheme;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a value that itself contains the placeholder
    // is not expanded again and the loop ends. `from` must not be empty.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// Reads the manifest at one endpoint: its status and body, or why it could not be read.
std::expected<HttpResponse, std::string> fetch_manifest(const HttpClient& client,
                                                        const std::string& url,
                                                        std::chrono::milliseconds time_limit) {
    HttpRequest request;
    request.url = url;
    request.timeout = time_limit;
    request.headers = {{"Accept", "application/json"}};
    // An error status comes back as an ordinary response, because the check judges statuses
    // itself.
    request.error_status_is_failure = false;
    request.max_body_bytes = kMaxManifestBytes;
    request.body_too_long =
        "la réponse du serveur de mise à jour est trop longue. Réessaie plus tard.";
    return DAREDOVE_TRY_OR(client.send(request), text_of);
}

// The body's JSON syntax alone: a fault here ends the check, whatever follows.
std::optional<std::string> json_syntax_error(std::string_view body) {
    json::Reader reader(body);
    // Needs both calls: the first passes over one value, the second refuses anything left after
    // it.
    if (reader.skip_value() && reader.finish()) return std::nullopt;
    return reader.error().text();
}

}  // namespace

UpdaterSettings updater_settings(std::vector<std::string> endpoints, std::string public_key,
                                 const std::vector<std::string>& arguments) {
    UpdaterSettings settings;
    settings.endpoints = std::move(endpoints);
    settings.public_key = std::move(public_key);
    settings.current_version = DAREDOVE_VERSION;
    settings.target = linux_update_target();
    if (!arguments.empty()) {
        // Skips the program path; the emptiness test matters because begin() + 1 is invalid on an
        // empty vector.
        settings.launcher_arguments.assign(arguments.begin() + 1, arguments.end());
    }
    settings.http.user_agent = std::string("daredove-updater/") + DAREDOVE_VERSION;
    // A slow download is never cut while it moves; one from which nothing arrives for the
    // low-speed time has stalled and ends, the pending update kept for another try.
    settings.http.limits.low_speed_bytes = 1;
    settings.http.limits.low_speed_time = std::chrono::seconds(30);
    return settings;
}

Updater::Updater(UpdaterSettings settings) : settings_(std::move(settings)) {}

UpdateResult<Updater> Updater::build(UpdaterSettings settings) {
    if (settings.endpoints.empty()) {
        return std::unexpected(std::string("aucune adresse de mise à jour n'est configurée."));
    }
    // One bad endpoint refuses the whole configuration, even if the others are https.
    for (const std::string& endpoint : settings.endpoints) {
        if (!is_https_address(endpoint)) {
            return std::unexpected(update_address_refused_text(endpoint));
        }
    }
    return Updater(std::move(settings));
}

std::string endpoint_address(const std::string& endpoint, const UpdaterSettings& settings) {
    std::string address = endpoint;
    // The pairs refer to the strings in `settings` without copying them. "{{target}}" stands for
    // the operating system alone, so "/{{target}}/{{arch}}" becomes "/linux/x86_64".
    const std::pair<std::string_view, const std::string&> placeholders[] = {
        {"current_version", settings.current_version},
        {"target", settings.target.os},
        {"arch", settings.target.arch},
        {"bundle_type", settings.target.installer_kind},
    };
    for (const auto& [name, value] : placeholders) {
        replace_all(address, "{{" + std::string(name) + "}}", value);
        replace_all(address, "%7B%7B" + std::string(name) + "%7D%7D", value);
    }
    return address;
}

UpdateResult<std::optional<UpdateRelease>> Updater::check() const {
    const HttpClient client(settings_.http);
    std::optional<std::string> last_error;
    std::optional<UpdateManifest> manifest;
    // The first endpoint with a readable manifest wins; its version is not compared with what
    // later endpoints publish.
    for (const std::string& endpoint : settings_.endpoints) {
        const std::string address = endpoint_address(endpoint, settings_);
        auto answer = fetch_manifest(client, address, settings_.manifest_time_limit);
        if (!answer) {
            last_error = std::move(answer.error());
            continue;
        }
        if (answer->status < 200 || answer->status > 299) {
            // The weakest of failures: any other remembered one says more.
            if (!last_error) {
                // A timeout followed by a 404 therefore reports the timeout, and so does a 404
                // followed by a timeout, since the other failures overwrite what was remembered.
                last_error = status_failure_text(url_host(address.c_str()), answer->status);
            }
            continue;
        }
        // Ends the whole check with no update, without asking the remaining endpoints. It must
        // come before the parsing, which would take the empty body for a syntax error.
        if (answer->status == 204) return std::nullopt;
        // Broken JSON stops the check here, whereas valid JSON that is not a proper manifest, such
        // as one whose version is "1.2", only moves on to the next endpoint.
        if (auto syntax = json_syntax_error(answer->body)) {
            return std::unexpected(unexpected_answer(address, *syntax).text);
        }
        auto read = json::read<UpdateManifest>(answer->body);
        if (!read) {
            last_error = unexpected_answer(address, read.error().text()).text;
            continue;
        }
        manifest = std::move(*read);
        break;
    }
    if (!manifest) {
        if (!last_error) write_update_line("Could not fetch a valid release JSON from the remote");
        return std::unexpected(last_error.value_or(std::string(kNoUpdateManifest)));
    }

    const auto current = parse_release_version(settings_.current_version);
    if (!current) {
        return std::unexpected("la version de ce launcher (« " + settings_.current_version +
                               " ») est illisible : réinstalle le launcher.");
    }
    // Equal versions count as no update, build metadata aside: 0.3.1+b is not offered to 0.3.1. A
    // launcher running 0.3.1-beta.1 is offered 0.3.1, since a release outranks its pre-releases.
    if (compare_precedence(manifest->version.value, *current) <= 0) return std::nullopt;

    // Looked up only once the version is known to be newer, so an up-to-date launcher gets no
    // error from a manifest without an entry for its platform.
    auto entry = DAREDOVE_TRY(installer_entry(*manifest, settings_.target));
    return UpdateRelease{manifest->version.value.text(), std::move(entry.url),
                         std::move(entry.signature),     std::move(manifest->notes),
                         std::move(manifest->pub_date),  settings_};
}

}  // namespace daredove
