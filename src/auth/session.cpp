/*
 * Turns the Minecraft services' profile answer into a `Profile`, and sessions into the JSON the
 * vault keeps and back. The parser reads through `string_member`, so a member of the wrong type
 * counts as absent; only `id` and `name` are required. A refresh joins the parsed profile to the
 * token and expiry already held, checks the size and then saves, so a failure at an earlier step
 * writes nothing. The functions share no state: the vault and the current session come in as
 * arguments.
 */
#include "auth/session.hpp"

#include "auth/vault.hpp"
#include "lib/propagate.hpp"

namespace daredove {

namespace {

constexpr std::string_view kProfileStep = "profil Minecraft";

// The pointer borrows from `object`, so it holds only while that JSON value lives unchanged. A
// non-object, a missing key and a non-string all give null, which spares callers their own type
// checks.
const std::string* string_member(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return nullptr;
    return &found->get_ref<const std::string&>();
}

std::string string_or(const nlohmann::json& object, std::string_view key,
                      std::string_view fallback) {
    const std::string* text = string_member(object, key);
    return text ? *text : std::string(fallback);
}

// Only `text` is folded, so `lower` must already be in lower case. Bytes outside A-Z compare
// exactly, whatever the locale.
bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

// The first skin marked exactly "ACTIVE" wins and later ones are not looked at. An `answer` that
// is no object ends here too, as `find` then gives `end()`.
std::optional<SkinInfo> active_skin(const nlohmann::json& answer) {
    auto skins = answer.find("skins");
    if (skins == answer.end() || !skins->is_array()) return std::nullopt;
    for (const nlohmann::json& skin : *skins) {
        const std::string* state = string_member(skin, "state");
        if (!state || *state != "ACTIVE") continue;
        const std::string* variant = string_member(skin, "variant");
        // "SLIM" gives "slim"; any other variant, or none, gives "classic", so the model is one of
        // the two.
        return SkinInfo{
            .url = https_texture_url(string_or(skin, "url", "")),
            .model = variant && equals_ignoring_ascii_case(*variant, "slim") ? "slim" : "classic",
        };
    }
    return std::nullopt;
}

std::vector<CapeInfo> owned_capes(const nlohmann::json& answer) {
    std::vector<CapeInfo> capes;
    auto list = answer.find("capes");
    if (list == answer.end() || !list->is_array()) return capes;
    for (const nlohmann::json& cape : *list) {
        const std::string* state = string_member(cape, "state");
        // No element is dropped: a cape with no readable members still becomes an inactive one
        // named "Cape" with empty id and address.
        capes.push_back(CapeInfo{
            .id = string_or(cape, "id", ""),
            .name = string_or(cape, "alias", "Cape"),
            .url = https_texture_url(string_or(cape, "url", "")),
            .active = state && *state == "ACTIVE",
        });
    }
    return capes;
}

// 32 characters from the services become 8-4-4-4-12; anything else is kept as sent.
std::string hyphenated_uuid(const std::string& id) {
    // Only the length is checked, not that the characters are hexadecimal:
    // "0123456789abcdef0123456789abcdef" becomes "01234567-89ab-cdef-0123-456789abcdef".
    if (id.size() != 32) return id;
    return id.substr(0, 8) + "-" + id.substr(8, 4) + "-" + id.substr(12, 4) + "-" +
           id.substr(16, 4) + "-" + id.substr(20);
}

}  // namespace

std::string https_texture_url(std::string_view url) {
    std::string result(url);
    if (auto at = result.find("http://"); at != std::string::npos) {
        result.replace(at, 7, "https://");
    }
    return result;
}

AuthResult<Profile> parse_minecraft_profile(const nlohmann::json& answer) {
    const std::string* id = string_member(answer, "id");
    if (!id) return fail(AuthError::http_status(kProfileStep, 200));
    const std::string* name = string_member(answer, "name");
    if (!name) return fail(AuthError::http_status(kProfileStep, 200));
    return Profile{
        .uuid = hyphenated_uuid(*id),
        .name = *name,
        .skin = active_skin(answer),
        .capes = owned_capes(answer),
    };
}

std::string serialize_profile(const Profile& profile) { return json::write_compact(profile); }

std::string profile_to_json(Profile profile) { return serialize_profile(profile); }

std::string optional_profile_to_json(std::optional<Profile> profile) {
    return profile ? serialize_profile(*profile) : std::string("null");
}

AccountRef account_ref_of(const Profile& profile) {
    return AccountRef{
        .uuid = profile.uuid,
        .name = profile.name,
        .skin_url = profile.skin ? std::optional(profile.skin->url) : std::nullopt,
    };
}

std::expected<Session, json::ReadError> deserialize_session(std::string_view bytes) {
    return json::read<Session>(bytes);
}

std::string serialize_session(const Session& session) { return json::write_compact(session); }

std::string session_entry_name(std::string_view uuid) { return "session:" + std::string(uuid); }
std::string refresh_entry_name(std::string_view uuid) { return "refresh:" + std::string(uuid); }

AuthResult<void> check_session_fits_vault(const Session& session) {
    // The limit is inclusive, and it is measured on the same JSON that `save_session` writes.
    if (serialize_session(session).size() > kVaultMaxSecret) {
        return fail(AuthError::http_status(kProfileStep, 200));
    }
    return {};
}

std::expected<void, VaultFailure> save_session(Vault& vault, const Session& session) {
    return vault.write_vault_secret(session_entry_name(session.profile.uuid),
                                    serialize_session(session));
}

AuthResult<Session> refresh_profile_and_session(Vault& vault, const Session& current,
                                                const nlohmann::json& answer) {
    auto profile = DAREDOVE_TRY(parse_minecraft_profile(answer));
    // A new profile does not prolong the session: token and expiry are carried over as they were.
    Session session{
        .profile = std::move(profile),
        .minecraft_token = current.minecraft_token,
        .expires_at = current.expires_at,
    };
    DAREDOVE_TRY(check_session_fits_vault(session));
    DAREDOVE_TRY_OR(save_session(vault, session), AuthError::vault);
    return session;
}

}  // namespace daredove
