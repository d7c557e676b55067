/*
 * Reads and writes service addresses as a JSON object, with one table that pairs each JSON name
 * with a member of `Endpoints`. Reading lays the file's values over a base, and writing puts out
 * the members in the table. As both go through the same table, what one writes the other accepts.
 */
#include "e2e/endpoints_file.hpp"

#include <array>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>

namespace daredove::testing {

namespace {

using Field = std::pair<const char*, std::string Endpoints::*>;

// Every field of `Endpoints`, by the name the file gives it.
constexpr std::array fields = {
    Field{"content_server", &Endpoints::content_server},
    Field{"site", &Endpoints::site},
    Field{"mojang_piston_meta", &Endpoints::mojang_piston_meta},
    Field{"mojang_launcher_meta", &Endpoints::mojang_launcher_meta},
    Field{"mojang_resources", &Endpoints::mojang_resources},
    Field{"mojang_textures", &Endpoints::mojang_textures},
    Field{"fabric_meta", &Endpoints::fabric_meta},
    Field{"microsoft_login", &Endpoints::microsoft_login},
    Field{"xbox_user_auth", &Endpoints::xbox_user_auth},
    Field{"xsts_auth", &Endpoints::xsts_auth},
    Field{"minecraft_services", &Endpoints::minecraft_services},
    Field{"modrinth_api", &Endpoints::modrinth_api},
    Field{"updater", &Endpoints::updater},
    Field{"catalogue_public_key", &Endpoints::catalogue_public_key},
    Field{"updater_public_key", &Endpoints::updater_public_key},
    Field{"discord_application_id", &Endpoints::discord_application_id},
};

}  // namespace

// `base` is a copy, so values already laid over it are dropped when a later field is refused: the
// caller gets a full result or nothing. A file naming only "site" changes that one member, and an
// empty object gives the base back unchanged.
std::optional<Endpoints> read_endpoints_file(const std::filesystem::path& file, Endpoints base) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, broken or empty text yields a discarded value, which is not an
    // object and is refused by the next check.
    const nlohmann::json document = nlohmann::json::parse(text.str(), nullptr, false);
    if (!document.is_object()) return std::nullopt;
    for (const auto& [key, value] : document.items()) {
        const auto* field = std::find_if(fields.begin(), fields.end(),
                                         [&](const Field& f) { return key == f.first; });
        if (field == fields.end() || !value.is_string()) return std::nullopt;
        base.*(field->second) = value.get<std::string>();
    }
    return base;
}

void write_endpoints_file(const std::filesystem::path& file, const Endpoints& endpoints) {
    // The ordered type keeps the fields in table order; the plain one would sort them by name.
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    for (const auto& [key, member] : fields) document[key] = endpoints.*member;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << document.dump(2);
}

}  // namespace daredove::testing
