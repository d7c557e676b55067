// The player's machine and the loopback world around it, for the end-to-end journey: a private
// desktop with a default browser and an unlocked keyring, the network's signed catalogue with
// Mojang, Fabric and a Java runtime whose "bin/java" runs Debian's JVM on a tiny game, the
// Microsoft, Xbox Live, XSTS and Minecraft services, and the launcher's test variant started
// through WebKitWebDriver with an endpoints file that points it at all of them.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "e2e/webdriver.hpp"
#include "fakes/fake_auth_services.hpp"
#include "fakes/launch_world.hpp"
#include "fakes/self_signed.hpp"
#include "lib/paths.hpp"
#include "gtk/desktop_session.hpp"

namespace daredove::testing {

class JourneyWorld {
public:
    // What the tiny game prints first (the server it joins: the network's main server), and
    // the server it then records in quick-play.json.
    static constexpr const char* game_greeting = "join play.brisel.example";
    static constexpr const char* joined_server = "play.brisel.example";

    JourneyWorld();

    // Starts the launcher as the player does; the driver's error text when it cannot.
    std::optional<std::string> start_launcher();
    void close_launcher();
    // From the first screen to home: the sign-in through the desktop's browser and the two
    // onboarding steps. False (and `last_problem`) when a step does not come.
    bool sign_in_and_reach_home();
    // Saves a screenshot (once the window shows more than a blank page).
    void screenshot(const std::string& name);

    std::string profile_name() const;
    std::string profile_uuid() const;
    std::string browser_log() const;
    std::size_t browser_log_lines() const;
    std::string read_data_file(const std::filesystem::path& relative) const;

    // Notes every text the play button and its progress line show from now on.
    void record_play_labels();
    std::string seen_play_labels();
    // Waits until the game has run (its greeting in game-output.log) and the play button is
    // back to "Jouer" after showing another label since record_play_labels.
    bool wait_for_game_exit(std::chrono::milliseconds limit);
    // Whether the client jar, the libraries and the asset objects are in place with the
    // digests the fakes published (else `last_problem` says what).
    bool installed_files_match();
    // The tiny game ends with code 1 after its lines while this is on.
    void make_the_game_crash(bool crash);
    // The server now sends other bytes for a library the player has not kept; its place.
    std::filesystem::path corrupt_a_library();
    void repair_the_library();
    // The content server answers 503 and the player has no cached catalogue.
    void take_the_content_server_down();
    // The launcher's Modrinth API is `api` ("<base>/v2") from its next start on.
    void use_modrinth_api(const std::string& api);

    // Every token and secret the services issued.
    std::vector<std::string> secrets() const;
    // The files where no secret may ever be written, by name.
    std::vector<std::pair<std::string, std::string>> files_a_secret_must_not_reach() const;

    // The colour of every texel of the player's skin, as 0xRRGGBB.
    static constexpr std::uint32_t skin_colour = 0xe628c8;

    DesktopSession desktop;
    LaunchWorld game;
    FakeAuthServices auth;
    // The skin textures host, over TLS as the real one: the profile's skin lives there.
    TlsFiles textures_tls = make_self_signed_certificate(desktop.home());
    FakeServer textures{textures_tls};
    Paths paths = paths_under(desktop.home());
    std::unique_ptr<WebDriver> driver;
    std::string last_problem;
    bool broken = false;

private:
    void install_default_browser();
    std::filesystem::path install_launcher_wrapper();
    void install_tiny_game();
    void serve_the_players_skin();
    Endpoints endpoints() const;

    std::filesystem::path endpoints_file_ = desktop.home() / "endpoints.json";
    // What the driver starts: the launcher, with how it ended said on standard error.
    std::filesystem::path launcher_;
    int driver_port_ = 0;
    void serve_the_library_that_may_be_corrupted();

    static constexpr const char* corruptible_library = "com/example/alpha/1.0/alpha-1.0.jar";
    std::shared_ptr<std::atomic<bool>> library_corrupted_ = std::make_shared<std::atomic<bool>>();
};

}  // namespace daredove::testing
