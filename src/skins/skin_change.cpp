/*
 * Applies a skin and cape choice as one locked sequence: obtain and check the image, upload it,
 * send a cape request only when the cape must change, then record the profile that came back. Both
 * requests answer with a profile document, and the latest one is what gets recorded. Locks are
 * taken in the order accounts' turn, session, store, the last one just for the upsert and save.
 */
#include "skins/skin_change.hpp"

#include "auth/wiping.hpp"
#include "lib/propagate.hpp"
#include "skins/skin_library.hpp"
#include "skins/skin_requests.hpp"
#include "store/store_file_io.hpp"

namespace daredove {

namespace {

using Answer = std::expected<Profile, std::string>;

std::unexpected<std::string> error_text(const SkinError& error) {
    return std::unexpected(error.message());
}

// Points into `profile.capes`, so the result lasts only as long as that profile is left unchanged;
// null when no cape is active.
const CapeInfo* active_cape(const Profile& profile) {
    for (const CapeInfo& cape : profile.capes) {
        if (cape.active) return &cape;
    }
    return nullptr;
}

// The vault, the store and then the current session take the profile of `document`.
Answer bring_up_to_date(std::optional<Session>& session, LiveStore& state, Vault& vault,
                        const nlohmann::json& document) {
    AuthResult<Session> renewed = refresh_profile_and_session(vault, *session, document);
    if (!renewed) return error_text(SkinError::auth(renewed.error()));
    {
        LiveStore::Locked stored = state.lock();
        upsert_account(*stored, account_ref_of(renewed->profile));
        DAREDOVE_TRY_OR(stored.save(), store_save_error_text);
    }
    // Copied before the move below empties `renewed`. The session is replaced last, so a failed
    // save returns with the old one in place.
    Profile profile = renewed->profile;
    session = std::move(*renewed);
    return profile;
}

}  // namespace

// With cape "a" active, asking for "a" gives None, "b" gives Show without a Hide before it, and no
// cape gives Hide.
CapeChange cape_change(const Profile& before, const std::optional<std::string>& cape) {
    const CapeInfo* active = active_cape(before);
    if (!cape) return active ? CapeChange::Hide : CapeChange::None;
    if (active && active->id == *cape) return CapeChange::None;
    return CapeChange::Show;
}

Answer apply_skin(const ApplySkinArgs& args, CurrentSession& current, LiveStore& state,
                  const SkinChangeServices& services) {
    // The account commands wait, so that a removal cannot be undone by this change's write-back.
    std::lock_guard turn(current.account_turn());
    CurrentSession::Locked session = current.lock();
    if (!session->has_value()) return std::unexpected("Aucun compte connecté.");
    // Refers into the session that `bring_up_to_date` replaces, so it must not be used after that
    // call.
    const Session& signed_in = **session;
    // A copy for the requests' headers, zeroed when the change ends.
    std::string token(signed_in.minecraft_token.view());
    // Declared after `token`, so it is destroyed first and wipes the string while it still exists.
    const WipeAtExit wipe_token(token);

    auto image = obtain_skin_image(args.texture, services.client, texture_host(services.endpoints));
    if (!image) return error_text(image.error());
    if (!is_skin_image(*image)) return error_text(SkinError::not_a_skin());

    auto uploaded = check_skin_response(services.client.send(
        skin_upload_request(services.endpoints, token, args.model, *image)));
    if (!uploaded) return error_text(uploaded.error());

    std::optional<HttpRequest> cape_request;
    // Compares with the profile from before the upload, as the session has not been renewed yet.
    switch (cape_change(signed_in.profile, args.cape)) {
        case CapeChange::None:
            break;
        case CapeChange::Show:
            cape_request = cape_show_request(services.endpoints, token, *args.cape);
            break;
        case CapeChange::Hide:
            cape_request = cape_hide_request(services.endpoints, token);
            break;
    }
    nlohmann::json document = std::move(*uploaded);
    if (cape_request) {
        auto caped = check_skin_response(services.client.send(*cape_request));
        if (!caped) {
            // The new skin is already on the profile: keep the launcher's copy true to it.
            (void)bring_up_to_date(*session, state, services.vault, document);
            // The outcome of the write-back is dropped, so the player is told of the cape failure
            // that came first.
            return error_text(caped.error());
        }
        document = std::move(*caped);
    }
    return bring_up_to_date(*session, state, services.vault, document);
}

}  // namespace daredove
