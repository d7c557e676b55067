// Every outside-service address and build value the launcher uses, gathered in one value that
// operations receive as an argument. The shipped program takes `production_endpoints()`, whose
// values are fixed when the program is built; tests build their own pointing at loopback.
#pragma once

#include <string>

namespace daredove {

struct Endpoints {
    // Base addresses: scheme and host (and port), no trailing slash.
    std::string content_server;        // the network's signed catalogue and launcher updates
    std::string site;                  // the network's web site (news, status, votes; User-Agent)
    std::string mojang_piston_meta;    // Mojang's version manifest and version files
    std::string mojang_launcher_meta;  // Mojang's Java-runtime index
    std::string mojang_resources;      // Mojang's asset objects
    std::string mojang_textures;       // Mojang's skin textures
    std::string fabric_meta;           // Fabric's loader profiles
    std::string microsoft_login;       // Microsoft identity platform
    std::string xbox_user_auth;        // Xbox Live user authentication
    std::string xsts_auth;             // Xbox Live XSTS authorisation
    std::string minecraft_services;    // Minecraft services API
    std::string modrinth_api;          // Modrinth API v2: "https://<host>/v2", no trailing slash
    std::string modrinth_site;         // Modrinth's web site root, ending in "/" (relative links)
    std::string updater;               // the launcher's update manifest

    // Keys and identifiers.
    std::string catalogue_public_key;  // Ed25519 public key, standard Base64 (44 characters)
    std::string updater_public_key;    // the self-update's signing key
    std::string discord_application_id;

    // What the Discord presence shows: the invite behind its first button, the play host.
    std::string discord_invite;
    std::string play_host;
};

// The values this program was built with.
Endpoints production_endpoints();

}  // namespace daredove
