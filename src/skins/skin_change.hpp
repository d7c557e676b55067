// The skin and cape change of the signed-in player: the image is uploaded to the Minecraft
// profile, the cape shown, switched or hidden, and the launcher's copy of the profile (the
// current session, its copy in the vault, the account entry of the store) brought up to date.
//
// The accounts' turn and the current session stay locked for the whole change, so `play` and the
// account commands wait for it; every request is bounded in time (`kSkinRequestLimit`), so that
// wait always ends.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "auth/current_session.hpp"
#include "auth/session.hpp"
#include "auth/vault.hpp"
#include "net/endpoints.hpp"
#include "net/http_client.hpp"
#include "store/live_store.hpp"

namespace daredove {

struct ApplySkinArgs {
    std::string texture;  // a PNG data URL, or an address on the skin-texture host
    std::string model;    // "classic" or "slim", passed on unchanged
    std::optional<std::string> cape;  // the cape to show; none hides it
};

constexpr auto json_record(json::Of<ApplySkinArgs>) {
    return json::record("ApplySkinArgs", json::required("texture", &ApplySkinArgs::texture),
                        json::required("model", &ApplySkinArgs::model),
                        json::optional("cape", &ApplySkinArgs::cape));
}

// What a change talks to.
struct SkinChangeServices {
    const HttpClient& client;
    const Endpoints& endpoints;
    Vault& vault;
};

enum class CapeChange { None, Show, Hide };

// From the profile as it was before the change: hide an active cape when none is asked, show the
// asked one unless it is already the active one.
CapeChange cape_change(const Profile& before, const std::optional<std::string>& cape);

// The new profile, or the answer's error text.
std::expected<Profile, std::string> apply_skin(const ApplySkinArgs& args, CurrentSession& current,
                                               LiveStore& state,
                                               const SkinChangeServices& services);

}  // namespace daredove
