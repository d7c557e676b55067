// The records of the persisted store: everything the launcher remembers between runs except
// secrets, one JSON document "daredove.json" in the data root. Every key may be missing on
// reading and takes the default given here; every key is always written, in this order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"

namespace daredove {

struct Settings {
    bool start_with_system = false;
    bool keep_in_tray = true;
    bool auto_update = true;
    bool beta_channel = false;
    bool system_notifications = true;
    std::uint32_t scale = 100;
    std::string animations = "system";
    bool animated_skin = true;
    bool show_votes = true;
    bool memory_auto = true;
    std::uint32_t memory_gb = 4;
    bool fullscreen = false;
    std::string on_launch = "minimize";
    std::string java_args;
    bool discord_presence = true;
    bool crash_reports = false;
    // Ids of the catalogue mods the player chose; none means no choice yet.
    std::optional<std::vector<std::string>> enabled_mods;

    friend bool operator==(const Settings&, const Settings&) = default;
};

constexpr auto json_record(json::Of<Settings>) {
    using S = Settings;
    return json::record(
        "Settings", json::defaulted("startWithSystem", &S::start_with_system),
        json::defaulted("keepInTray", &S::keep_in_tray),
        json::defaulted("autoUpdate", &S::auto_update),
        json::defaulted("betaChannel", &S::beta_channel),
        json::defaulted("systemNotifications", &S::system_notifications),
        json::defaulted("scale", &S::scale), json::defaulted("animations", &S::animations),
        json::defaulted("animatedSkin", &S::animated_skin),
        json::defaulted("showVotes", &S::show_votes),
        json::defaulted("memoryAuto", &S::memory_auto), json::defaulted("memoryGb", &S::memory_gb),
        json::defaulted("fullscreen", &S::fullscreen), json::defaulted("onLaunch", &S::on_launch),
        json::defaulted("javaArgs", &S::java_args),
        json::defaulted("discordPresence", &S::discord_presence),
        json::defaulted("crashReports", &S::crash_reports),
        json::defaulted("enabledMods", &S::enabled_mods));
}

// A known account; its identity is the uuid, compared as exact text.
struct AccountRef {
    std::string uuid;
    std::string name;
    std::optional<std::string> skin_url;

    friend bool operator==(const AccountRef&, const AccountRef&) = default;
};

constexpr auto json_record(json::Of<AccountRef>) {
    return json::record("AccountRef", json::required("uuid", &AccountRef::uuid),
                        json::required("name", &AccountRef::name),
                        json::optional("skinUrl", &AccountRef::skin_url));
}

// A server joined before, as the game records it; its identity is the address (case counts).
struct RecentServer {
    std::string address;
    std::string name;

    friend bool operator==(const RecentServer&, const RecentServer&) = default;
};

constexpr auto json_record(json::Of<RecentServer>) {
    return json::record("RecentServer", json::required("address", &RecentServer::address),
                        json::required("name", &RecentServer::name));
}

struct Stored {
    Settings settings;
    std::vector<AccountRef> accounts;  // in the order they were added
    std::optional<std::string> active_account;
    bool onboarded = false;
    std::vector<std::string> disabled_personal_mods;
    std::vector<RecentServer> recent_servers;  // newest first

    friend bool operator==(const Stored&, const Stored&) = default;
};

constexpr auto json_record(json::Of<Stored>) {
    return json::record("Stored", json::defaulted("settings", &Stored::settings),
                        json::defaulted("accounts", &Stored::accounts),
                        json::defaulted("activeAccount", &Stored::active_account),
                        json::defaulted("onboarded", &Stored::onboarded),
                        json::defaulted("disabledPersonalMods", &Stored::disabled_personal_mods),
                        json::defaulted("recentServers", &Stored::recent_servers));
}

// The most recent servers kept by push_recent_server.
inline constexpr std::size_t kMaxRecentServers = 16;

inline Settings clone_settings(const Settings& settings) { return settings; }

// Puts the server first in the recent servers: unchanged (false) when it is first already with
// the same name; otherwise every entry with its address goes, it is inserted at the front and
// the list is cut to 16 (true).
bool push_recent_server(Stored& stored, const RecentServer& server);

// Replaces the account with the same uuid in place, or appends it (making it active when no
// account is). Does not save.
void upsert_account(Stored& stored, const AccountRef& account);

}  // namespace daredove
