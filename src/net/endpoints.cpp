/*
 * Fills an `Endpoints` from the build's `DAREDOVE_` constants; each call returns a separate value
 * that the caller owns, and nothing is read at run time.
 */
#include "net/endpoints.hpp"

#include "net/endpoints_build.hpp"

namespace daredove {

// C++ requires these initialisers to follow the order in which the struct declares its fields. A
// field left out here may still compile, and would then be an empty string.
Endpoints production_endpoints() {
    return Endpoints{
        .content_server = DAREDOVE_CONTENT_SERVER,
        .site = DAREDOVE_SITE,
        .mojang_piston_meta = DAREDOVE_MOJANG_PISTON_META,
        .mojang_launcher_meta = DAREDOVE_MOJANG_LAUNCHER_META,
        .mojang_resources = DAREDOVE_MOJANG_RESOURCES,
        .mojang_textures = DAREDOVE_MOJANG_TEXTURES,
        .fabric_meta = DAREDOVE_FABRIC_META,
        .microsoft_login = DAREDOVE_MICROSOFT_LOGIN,
        .xbox_user_auth = DAREDOVE_XBOX_USER_AUTH,
        .xsts_auth = DAREDOVE_XSTS_AUTH,
        .minecraft_services = DAREDOVE_MINECRAFT_SERVICES,
        .modrinth_api = DAREDOVE_MODRINTH_API,
        .modrinth_site = DAREDOVE_MODRINTH_SITE,
        .updater = DAREDOVE_UPDATER,
        .catalogue_public_key = DAREDOVE_CATALOGUE_PUBLIC_KEY,
        .updater_public_key = DAREDOVE_UPDATER_PUBLIC_KEY,
        .discord_application_id = DAREDOVE_DISCORD_APPLICATION_ID,
        .discord_invite = DAREDOVE_DISCORD_INVITE,
        .play_host = DAREDOVE_PLAY_HOST,
    };
}

}  // namespace daredove
