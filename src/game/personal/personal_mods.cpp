/*
 * Builds the list of mods from the jars of one folder and writes it as JSON. Each jar is first
 * read locally for its name, switch and verdict; the digests of all kept jars then go to Modrinth
 * in one lookup, and those of the outdated ones in a second. The lookups only fill in a project or
 * turn an outdated verdict into an update, so the list is returned even when both fail.
 */
#include "game/personal/personal_mods.hpp"

#include <algorithm>

#include "crypto/digest.hpp"
#include "game/modrinth/versions.hpp"
#include "game/mods/jar_inspection.hpp"
#include "json/record.hpp"

namespace daredove {

namespace json {
// Lets the record below write its `status` field through the status's own writer. An explicit
// specialisation has to stand before the first use that would instantiate the general codec.
template <>
struct Codec<PersonalModStatus> {
    static void write(Writer& writer, const PersonalModStatus& status) {
        write_personal_mod_status(writer, status);
    }
};
}  // namespace json

constexpr auto json_record(json::Of<PersonalMod>) {
    return json::record("PersonalMod", json::required("id", &PersonalMod::id),
                        json::required("name", &PersonalMod::name),
                        json::optional("version", &PersonalMod::version),
                        json::required("filename", &PersonalMod::filename),
                        json::optional("source", &PersonalMod::source),
                        json::optional("projectId", &PersonalMod::project_id),
                        json::required("enabled", &PersonalMod::enabled),
                        json::required("status", &PersonalMod::status));
}

namespace {

// A jar of another loader is named by its file name without its trailing ".jar"s.
std::string name_without_jar(std::string name) {
    while (name.ends_with(".jar")) name.resize(name.size() - 4);
    // "a.jar.jar" comes out as "a"; the match is case-sensitive, so "a.JAR" stays whole.
    return name;
}

}  // namespace

Result<std::string> file_sha512_hex(const std::filesystem::path& path) {
    std::error_code error;
    // `error` is not looked at: a missing path counts as no directory here and gets its error from
    // the digest below.
    if (std::filesystem::is_directory(path, error)) {
        return fail(DaredoveError::io(IoFailure::from_errno(EISDIR)));
    }
    return file_digest_hex(DigestAlgorithm::Sha512, path);
}

std::optional<PersonalMod> scan_personal_mod(const std::filesystem::path& jar,
                                             const std::vector<std::string>& disabled,
                                             std::string_view game_version) {
    const std::optional<ModJarInfo> info = inspect_mod_jar(jar);
    if (!info) return std::nullopt;
    PersonalMod mod;
    mod.id = jar.filename().string();
    mod.filename = mod.id;
    if (const auto* fabric = std::get_if<FabricMod>(&*info)) {
        // A Fabric mod without a display name is listed under its id.
        mod.name = fabric->name.value_or(fabric->id);
        mod.version = fabric->version;
    } else {
        mod.name = name_without_jar(mod.filename);
    }
    // The switch is tied to the exact file name, so a renamed jar counts as enabled unless the
    // list is changed with it.
    mod.enabled = std::find(disabled.begin(), disabled.end(), mod.filename) == disabled.end();
    mod.status = mod_compatibility(*info, game_version);
    return mod;
}

std::vector<PersonalMod> list_personal_mods(const modrinth::Client& client,
                                            const std::filesystem::path& personal_mods,
                                            const std::vector<std::string>& disabled,
                                            std::string_view game_version,
                                            std::ostream& diagnostics) {
    std::vector<PersonalMod> mods;
    for (const auto& jar : list_jar_files(personal_mods)) {
        if (auto mod = scan_personal_mod(jar, disabled, game_version)) {
            mods.push_back(std::move(*mod));
        }
    }
    // A jar that cannot be read now (removed meanwhile) is identified by the empty digest.
    std::vector<std::string> digests;
    for (const PersonalMod& mod : mods) {
        // One entry per mod, even after a failed read, keeps `digests[i]` the digest of `mods[i]`;
        // leaving one out would give the mods after it a neighbour's project.
        digests.push_back(file_sha512_hex(personal_mods / mod.filename).value_or(""));
    }

    if (auto known = modrinth::lookup_versions_by_hash(client, digests)) {
        for (std::size_t i = 0; i < mods.size(); ++i) {
            // Looked up by digest, so two identical jars under different names both get the
            // project.
            if (auto found = known->find(digests[i]); found != known->end()) {
                mods[i].project_id = found->second.project_id;
            }
        }
    } else {
        diagnostics << "[mods] Modrinth injoignable pour identifier les mods : "
                    << known.error().message() << "\n";
    }

    // Positions in `mods`, not copies, since the verdict is replaced in place. With mods 1 and 3
    // of four outdated, this holds {1, 3} and the request carries `digests[1]` and `digests[3]`.
    std::vector<std::size_t> outdated;
    std::vector<std::string> outdated_digests;
    for (std::size_t i = 0; i < mods.size(); ++i) {
        if (std::holds_alternative<mod_status::Outdated>(mods[i].status)) {
            outdated.push_back(i);
            outdated_digests.push_back(digests[i]);
        }
    }
    if (outdated.empty()) return mods;
    if (auto updates = modrinth::lookup_updates_by_hash(client, outdated_digests, game_version)) {
        for (const std::size_t i : outdated) {
            if (auto found = updates->find(digests[i]); found != updates->end()) {
                // `std::get` cannot throw here: the positions were gathered from outdated entries,
                // and each is visited once, before its status changes.
                const std::string built_for =
                    std::get<mod_status::Outdated>(mods[i].status).built_for;
                mods[i].status = mod_status::Update{built_for, found->second.version_number};
            }
        }
    } else {
        diagnostics << "[mods] Modrinth injoignable pour les mises à jour : "
                    << updates.error().message() << "\n";
    }
    return mods;
}

std::string personal_mods_json(const std::vector<PersonalMod>& mods) {
    return json::write_compact(mods);
}

}  // namespace daredove
