#include "game/personal/modrinth_install.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "game/download/downloader.hpp"
#include "game/download/http_fetch.hpp"
#include "game/modrinth/versions.hpp"
#include "game/mods/jar_inspection.hpp"
#include "game/mods/mod_file_name.hpp"
#include "game/personal/personal_mods.hpp"
#include "lib/propagate.hpp"

namespace daredove {

namespace {

const modrinth::File* chosen_file(const modrinth::Version& version) {
    if (version.files.empty()) return nullptr;
    const auto primary = std::find_if(version.files.begin(), version.files.end(),
                                      [](const modrinth::File& file) { return file.primary; });
    return primary != version.files.end() ? &*primary : &version.files.front();
}

// The release listed first, else the first listed version.
const modrinth::Version& chosen_version(const std::vector<modrinth::Version>& versions) {
    const auto release = std::find_if(
        versions.begin(), versions.end(),
        [](const modrinth::Version& version) { return version.version_type == "release"; });
    return release != versions.end() ? *release : versions.front();
}

// The projects whose files already lie in the folder, by one lookup of their digests, each with
// the dependencies of the versions the player has.
using PresentProjects = std::map<std::string, std::vector<modrinth::Dependency>>;

Result<PresentProjects> present_projects(const modrinth::Client& client,
                                         const std::filesystem::path& personal_mods) {
    std::vector<std::string> digests;
    for (const auto& jar : list_jar_files(personal_mods)) {
        if (auto digest = file_sha512_hex(jar)) digests.push_back(std::move(*digest));
    }
    PresentProjects present;
    if (digests.empty()) return present;
    auto known = DAREDOVE_TRY(modrinth::lookup_versions_by_hash(client, digests));
    for (auto& [digest, version] : known) {
        auto& needs = present[version.project_id];
        needs.insert(needs.end(), version.dependencies.begin(), version.dependencies.end());
    }
    return present;
}

DaredoveError too_many_projects(std::string_view project) {
    return DaredoveError::invalid_version("plus de " + std::to_string(max_installed_projects) +
                                          " mods à installer pour « " + std::string(project) +
                                          " »");
}

// Two projects of one install whose files bear one name: the second would overwrite the first.
DaredoveError same_file_name(std::string_view first, std::string_view second,
                             std::string_view file_name) {
    return DaredoveError::invalid_version(
        "les mods « " + std::string(first) + " » et « " + std::string(second) +
        " » ont chacun un fichier nommé « " + std::string(file_name) +
        " », et l'un écraserait l'autre : rien n'a été installé");
}

}  // namespace

Result<const modrinth::File*> version_file(const modrinth::Version& version) {
    const modrinth::File* file = chosen_file(version);
    if (file == nullptr) return fail(DaredoveError::no_update());
    if (!is_mod_file_name(file->filename)) return fail(DaredoveError::not_a_mod(file->filename));
    if (file->size > max_jar_bytes) {
        return fail(DaredoveError::invalid_version("fichier « " + file->filename +
                                                   " » de plus de " +
                                                   std::to_string(max_jar_bytes >> 20) + " Mio"));
    }
    if (!file->hashes.contains("sha512")) return fail(DaredoveError::no_update());
    return file;
}

Result<std::string> download_version_file(const HttpClient& http,
                                          const std::filesystem::path& folder,
                                          const modrinth::Version& version,
                                          std::chrono::milliseconds time_limit) {
    auto chosen = DAREDOVE_TRY(version_file(version));
    const modrinth::File* file = chosen;
    DownloadItem item;
    item.size = file->size;
    item.expected_hash = ExpectedHash::sha512(file->hashes.at("sha512"));
    item.url = file->url;
    item.dest = folder / file->filename;
    item.keep_existing_only_by_digest = true;
    // The bound holds for the whole download: a retry only gets what the attempts before it left.
    const auto deadline = std::chrono::steady_clock::now() + time_limit;
    DAREDOVE_TRY(download_one(body_fetch(http, time_limit), item, deadline));
    return file->filename;
}

Result<std::vector<std::string>> install_with_dependencies(
    const modrinth::Client& client, const std::filesystem::path& personal_mods,
    std::string_view project, std::string_view game_version) {
    std::error_code error;
    std::filesystem::create_directories(personal_mods, error);
    if (error) return fail(DaredoveError::io(IoFailure::from_error_code(error)));

    auto present = DAREDOVE_TRY(present_projects(client, personal_mods));
    std::vector<std::string> stack{std::string(project)};
    // Every id asked for and every project answered: each project is walked once, even when
    // an answer names another project than the one asked for.
    std::set<std::string> walked;
    // The whole walk comes before the first download: an install refused for its size or for
    // one of its files leaves nothing behind.
    std::vector<modrinth::Version> to_fetch;
    std::map<std::string, std::string> project_of_file;  // the file names of `to_fetch`

    auto push_unless_walked = [&](const std::string& project_id) {
        if (!walked.contains(project_id)) stack.push_back(project_id);
    };
    while (!stack.empty()) {
        const std::string next = std::move(stack.back());
        stack.pop_back();
        if (!walked.insert(next).second) continue;
        if (walked.size() > max_walked_projects) return fail(too_many_projects(project));
        auto versions = DAREDOVE_TRY(modrinth::list_project_versions(client, next, game_version));
        if (versions.empty()) return fail(DaredoveError::no_update());
        const modrinth::Version& version = chosen_version(versions);
        if (version.project_id != next && !walked.insert(version.project_id).second) continue;

        // A project the player has is not fetched again, but what its file needs is walked too:
        // a rerun completes an install that was interrupted.
        const std::vector<modrinth::Dependency>* needs = nullptr;
        if (const auto found = present.find(version.project_id); found != present.end()) {
            needs = &found->second;
        } else {
            if (to_fetch.size() == max_installed_projects) {
                return fail(too_many_projects(project));
            }
            auto file = DAREDOVE_TRY(version_file(version));
            const auto [named, fresh] = project_of_file.emplace(file->filename, version.project_id);
            if (!fresh) {
                return fail(same_file_name(named->second, version.project_id, named->first));
            }
            to_fetch.push_back(version);
            needs = &version.dependencies;
        }

        for (const modrinth::Dependency& dependency : *needs) {
            if (dependency.dependency_type != "required") continue;
            if (dependency.project_id) {
                push_unless_walked(*dependency.project_id);
            } else if (dependency.version_id) {
                auto pinned = DAREDOVE_TRY(modrinth::get_version(client, *dependency.version_id));
                push_unless_walked(pinned.project_id);
            }
        }
    }

    std::vector<std::string> installed;
    for (const modrinth::Version& version : to_fetch) {
        auto name = DAREDOVE_TRY(
            download_version_file(client.http, personal_mods, version, client.download_timeout));
        installed.push_back(std::move(name));
    }
    return installed;
}

}  // namespace daredove
