/*
 * Builds the data of a launch: game files from the Mojang fake, a Java runtime with the test's own
 * program, and a signed catalogue. The constructor only prepares the JSON documents; a test may
 * edit them and must then call publish() to have them served. endpoints() points the launcher at
 * these servers and at the key that verifies the catalogue.
 */
#include "fakes/launch_world.hpp"

#include <fstream>
#include <sstream>

#include "crypto/digest.hpp"

namespace daredove::testing {

namespace {

using Json = nlohmann::ordered_json;

// For "is_demo_user" this gives [{"action": "allow", "features": {"is_demo_user": true}}].
// Json::array states the one-rule list outright instead of leaving it to how nested braces are
// read.
Json rule_feature(const std::string& feature) {
    return Json::array({{{"action", "allow"}, {"features", {{feature, true}}}}});
}

// A version file's arguments as recent game versions write them: every launcher placeholder, the
// two quick-play features on, demo and custom resolution off.
Json vanilla_arguments() {
    // Ruled entries carry their value either as one string ("--demo") or as a list ("--width" and
    // its placeholder), so a launch meets both forms.
    return {
        {"game",
         {"--username", "${auth_player_name}", "--version", "${version_name}", "--gameDir",
          "${game_directory}", "--assetsDir", "${assets_root}", "--assetIndex",
          "${assets_index_name}", "--uuid", "${auth_uuid}", "--accessToken",
          "${auth_access_token}", "--clientId", "${clientid}", "--xuid", "${auth_xuid}",
          "--versionType", "${version_type}",
          {{"rules", rule_feature("is_demo_user")}, {"value", "--demo"}},
          {{"rules", rule_feature("has_custom_resolution")},
           {"value", {"--width", "${resolution_width}"}}},
          {{"rules", rule_feature("has_quick_plays_support")},
           {"value", {"--quickPlayPath", "${quickPlayPath}"}}},
          {{"rules", rule_feature("is_quick_play_multiplayer")},
           {"value", {"--quickPlayMultiplayer", "${quickPlayMultiplayer}"}}}}},
        {"jvm",
         {{{"rules", Json::array({{{"action", "allow"}, {"os", {{"name", "osx"}}}}})},
           {"value", "-XstartOnFirstThread"}},
          "-Djava.library.path=${natives_directory}",
          "-Dminecraft.launcher.brand=${daredove_name}",
          "-Dminecraft.launcher.version=${daredove_version}", "-cp", "${classpath}"}},
    };
}

}  // namespace

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

LaunchWorld::LaunchWorld(std::string java_program)
    : mojang(server), paths(paths_under(home.path())) {
    mojang.vanilla["arguments"] = vanilla_arguments();
    // The spaces inside and at the end belong to the argument; splitting or trimming it would
    // change what the game receives.
    mojang.fabric["arguments"] = {{"jvm", {"-DFabricMcEmu= net.minecraft.client.main.Main "}},
                                  {"game", Json::array()}};
    // The manifest entry takes its hash, size and URL from the blob just added, so that it
    // describes the very bytes served.
    const FakeMojang::Blob java = mojang.add_blob("/runtime/bin/java", std::move(java_program));
    mojang.runtime_manifest["files"]["bin/java"]["downloads"]["raw"] = {
        {"sha1", java.sha1}, {"size", java.size}, {"url", java.url}};
    catalogue = {
        {"schema", 1},
        {"serial", 3},
        {"minDaredoveVersion", "0.3.0"},
        {"minecraft", {{"version", mojang.minecraft}}},
        {"fabric", {{"loader", mojang.loader}}},
        {"server", {{"host", "play.brisel.example"}}},
        {"modes",
         {{{"id", "lobby"}, {"name", "Lobby"}, {"host", "lobby.brisel.example"}},
          {{"id", "survie"}, {"name", "Survie"}}}},
        {"mods", Json::array()},
    };
}

// Serves the file and returns its catalogue entry, but does not list it: the caller adds the entry
// to a mod in `catalogue` and publishes.
Json LaunchWorld::add_mod_file(const std::string& filename, const std::string& bytes) {
    const std::string path = "/mods/" + filename;
    server.serve(path, bytes);
    return {{"filename", filename},
            {"url", server.url(path)},
            {"sha512", sha512_hex(bytes)},
            {"size", bytes.size()}};
}

void LaunchWorld::publish() {
    mojang.publish();
    publish_catalogue();
}

void LaunchWorld::publish_catalogue() {
    // Serialised once, because the signature covers exact bytes: the string that is signed must be
    // the one that is sent.
    const std::string document = catalogue.dump();
    content.publish(document, keys.sign_base64(document));
}

Endpoints LaunchWorld::endpoints() const {
    // Starts from the Mojang fake's endpoints and replaces only the content server and the
    // catalogue key.
    Endpoints endpoints = mojang.endpoints();
    endpoints.content_server = content.base_url();
    endpoints.catalogue_public_key = keys.public_key_base64();
    return endpoints;
}

}  // namespace daredove::testing
