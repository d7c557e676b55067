/*
 * Builds the JSON texts sent to Discord: the handshake, and the command that sets or clears the
 * activity. The identity supplies the links, host and process id, the activity chooses the
 * wording, and both payloads go through compact(). Nothing is sent from here.
 */
#include "presence/activity.hpp"

#include <sodium.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace daredove {

namespace {

// nlohmann::json keeps object keys in a std::map: written in ascending byte order, compact.
using Json = nlohmann::json;

// Expects a visible activity, as set_activity_payload turns Hidden into null before calling it.
// The kind is tested first, so on_network has no effect while only the launcher is open.
Json activity_object(const PresenceIdentity& identity, const PresenceActivity& activity) {
    Json object = {
        {"assets", {{"large_image", "logo"}, {"large_text", "Brisel Games"}}},
        {"buttons", Json::array({{{"label", "Rejoindre le Discord"}, {"url", identity.invite_url}},
                                 {{"label", "Site"}, {"url", identity.site_url}}})},
    };
    if (activity.kind == ActivityKind::InDaredove) {
        object["details"] = "Dans le launcher";
        object["state"] = "Prépare sa partie";
    } else if (activity.on_network) {
        object["details"] = "Joue à Brisel Games";
        object["state"] = "Sur " + identity.play_host;
    } else {
        object["details"] = "Joue à Minecraft";
    }
    if (activity.kind == ActivityKind::InGame) {
        object["timestamps"] = {{"start", activity.start}};
    }
    return object;
}

std::string compact(const Json& value) {
    // Invalid UTF-8 becomes the replacement character; the default handler would throw.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

PresenceActivity PresenceActivity::in_game(bool on_network,
                                           std::chrono::system_clock::time_point now) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    return {ActivityKind::InGame, on_network, seconds < 0 ? 0 : seconds};
}

PresenceIdentity PresenceIdentity::of_process(const Endpoints& endpoints) {
    return {endpoints.discord_application_id, endpoints.discord_invite, endpoints.site,
            endpoints.play_host, static_cast<std::int64_t>(::getpid())};
}

std::string handshake_payload(const PresenceIdentity& identity) {
    return compact({{"client_id", identity.application_id}, {"v", 1}});
}

std::string set_activity_payload(const PresenceIdentity& identity,
                                 const PresenceActivity& activity, const std::string& nonce) {
    Json args = {{"pid", identity.process_id}};
    args["activity"] =
        activity.kind == ActivityKind::Hidden ? Json(nullptr) : activity_object(identity, activity);
    return compact({{"args", std::move(args)}, {"cmd", "SET_ACTIVITY"}, {"nonce", nonce}});
}

std::string random_nonce() {
    // Repeated calls are fine: sodium_init returns 1 when already initialised, and only a negative
    // result is a failure.
    if (sodium_init() < 0) std::abort();  // no random source: nothing can run safely
    std::array<unsigned char, 16> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    // The mask keeps the low four bits and sets the high ones: 0xAB becomes 0x4B. Two bytes on,
    // the low six bits stay: 0xFF becomes 0xBF.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Hyphens before these bytes give groups of 8, 4, 4, 4 and 12 digits: 32 digits and 4
        // hyphens make the 36 reserved.
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0F]);
    }
    return text;
}

}  // namespace daredove
