#include "fakes/loopback_endpoints.hpp"

namespace daredove::testing {

Endpoints loopback_endpoints(const std::string& base_url, std::string catalogue_public_key) {
    const Endpoints built = production_endpoints();
    return Endpoints{
        .content_server = base_url,
        .site = base_url,
        .mojang_piston_meta = base_url,
        .mojang_launcher_meta = base_url,
        .mojang_resources = base_url,
        .mojang_textures = base_url,
        .fabric_meta = base_url,
        .microsoft_login = base_url,
        .xbox_user_auth = base_url,
        .xsts_auth = base_url,
        .minecraft_services = base_url,
        .modrinth_api = base_url,
        .modrinth_site = base_url + "/",
        .updater = base_url,
        .catalogue_public_key = std::move(catalogue_public_key),
        .updater_public_key = "",
        .discord_application_id = "0",
        .discord_invite = base_url + "/discord",
        .play_host = "play.localhost",
        .microsoft_client_id = "11111111-2222-3333-4444-555555555555",
        // Xbox Live's public constants as the program is built with them: the fakes take only
        // the real services' own, so a sign-in through them fails with any other.
        .xbox_site_name = built.xbox_site_name,
        .xbox_relying_party = built.xbox_relying_party,
        .minecraft_relying_party = built.minecraft_relying_party,
        .xbox_web_site = built.xbox_web_site,
    };
}

}  // namespace daredove::testing
