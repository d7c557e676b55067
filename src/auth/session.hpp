// The records of a signed-in Minecraft account: the `Session` (profile, Minecraft access token,
// expiry) and the `Profile` with its skin and capes, their JSON forms, the reading of the
// Minecraft services' profile answer, and the saving of a session into the vault.
//
// The token is a secret: it is written only into the vault, never to the page, a log or an
// error text, and it lies in locked memory, zeroed when it goes (`SecretText`). The page only
// ever receives a `Profile`, in the same JSON form the vault keeps.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "auth/auth_error.hpp"
#include "auth/secret_text.hpp"
#include "json/record.hpp"
#include "store/store_records.hpp"

namespace daredove {

class Vault;

struct SkinInfo {
    std::string url;    // after the https rewrite
    std::string model;  // "classic" or "slim"

    friend bool operator==(const SkinInfo&, const SkinInfo&) = default;
};

constexpr auto json_record(json::Of<SkinInfo>) {
    return json::record("SkinInfo", json::required("url", &SkinInfo::url),
                        json::required("model", &SkinInfo::model));
}

struct CapeInfo {
    std::string id;    // sent back by apply_skin to select the cape
    std::string name;  // display name
    std::string url;   // after the https rewrite
    bool active = false;

    friend bool operator==(const CapeInfo&, const CapeInfo&) = default;
};

constexpr auto json_record(json::Of<CapeInfo>) {
    return json::record("CapeInfo", json::required("id", &CapeInfo::id),
                        json::required("name", &CapeInfo::name),
                        json::required("url", &CapeInfo::url),
                        json::required("active", &CapeInfo::active));
}

struct Profile {
    std::string uuid;  // hyphenated 8-4-4-4-12 when the services sent 32 characters
    std::string name;
    std::optional<SkinInfo> skin;  // none: no skin active
    std::vector<CapeInfo> capes;   // every cape owned, in the services' order

    friend bool operator==(const Profile&, const Profile&) = default;
};

constexpr auto json_record(json::Of<Profile>) {
    return json::record("Profile", json::required("uuid", &Profile::uuid),
                        json::required("name", &Profile::name),
                        json::optional("skin", &Profile::skin),
                        json::defaulted("capes", &Profile::capes));
}

struct Session {
    Profile profile;
    SecretText minecraft_token;  // in locked memory
    std::uint64_t expires_at = 0;  // Unix seconds

    friend bool operator==(const Session&, const Session&) = default;
};

constexpr auto json_record(json::Of<Session>) {
    return json::record("Session", json::required("profile", &Session::profile),
                        json::required("minecraft_token", &Session::minecraft_token),
                        json::required("expires_at", &Session::expires_at));
}

// The first "http://" of a texture address becomes "https://"; nothing else changes.
std::string https_texture_url(std::string_view url);

// The Minecraft services' profile answer as a `Profile`; HttpStatus ("profil Minecraft", 200)
// when it has no string `id` or `name`. Every other member falls back to its default.
AuthResult<Profile> parse_minecraft_profile(const nlohmann::json& answer);

// Compact JSON, keys in declared order, a missing skin as null, capes always an array.
std::string serialize_profile(const Profile& profile);
std::string profile_to_json(Profile profile);
// The profile's JSON, or "null".
std::string optional_profile_to_json(std::optional<Profile> profile);
inline Profile clone_profile(const Profile& profile) { return profile; }

// The store's entry for the account of this profile.
AccountRef account_ref_of(const Profile& profile);

// A stored session; a fault (whose text is never shown) counts as no session for every caller.
std::expected<Session, json::ReadError> deserialize_session(std::string_view bytes);
std::string serialize_session(const Session& session);

// The vault entry that keeps an account's session, and the one that keeps its refresh token.
std::string session_entry_name(std::string_view uuid);
std::string refresh_entry_name(std::string_view uuid);

// A session whose JSON is longer than the vault keeps (a profile of thousands of capes) is the
// profile step's error (HttpStatus "profil Minecraft", 200), found before anything is written.
AuthResult<void> check_session_fits_vault(const Session& session);

// Writes the session's JSON under "session:" + its uuid.
std::expected<void, VaultFailure> save_session(Vault& vault, const Session& session);

// The session with the profile of `answer` (a profile answer), the same token and expiry, saved
// in the vault. The caller decides what to replace with it.
AuthResult<Session> refresh_profile_and_session(Vault& vault, const Session& current,
                                                const nlohmann::json& answer);

}  // namespace daredove
