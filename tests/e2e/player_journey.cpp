// A player's first days with the launcher, through the real program: the test variant runs in
// a private desktop (X server, session bus, unlocked keyring, a default browser), every outside
// service is a loopback fake, and WebKitWebDriver plays the player's clicks in the page.
// Screenshots of what was drawn go to the test's artifacts. The steps run in order and share
// one home folder.
#include <gtest/gtest.h>

#include "e2e/journey_world.hpp"

namespace daredove {
namespace {

using namespace std::chrono_literals;
using testing::kPatience;
using testing::JourneyWorld;

// The match is on the class and not on the label, so it finds the button whatever text it shows;
// contains() also accepts other classes beside this one.
constexpr const char* play_button = "//button[contains(@class, 'play-button')]";

// GoogleTest builds a new fixture object for each test, so what must last from one step to the
// next lives in the static world. The steps depend on their order: the second one uses the driver
// that the first one started.
class PlayerJourney : public ::testing::Test {
protected:
    static void SetUpTestSuite() { world = new JourneyWorld(); }
    static void TearDownTestSuite() {
        // The services the launcher talks to are members of the world, so it is closed while they
        // still exist. The last test has closed it already, so close_launcher must bear a second
        // call.
        world->close_launcher();
        delete world;
        world = nullptr;
    }
    void SetUp() override {
        // Skipping here keeps the test body from running. TearDown still runs, but a skip is not a
        // failure, so it takes no screenshot.
        if (world->broken) GTEST_SKIP() << "an earlier step failed";
    }
    void TearDown() override {
        // HasFailure counts EXPECT failures as well as ASSERT ones, so a single wrong text is
        // enough to skip all the steps that follow.
        if (HasFailure()) {
            world->broken = true;
            // There may be no driver when the launcher could not be started, and then there is no
            // page to capture.
            if (world->driver) {
                world->screenshot(std::string(::testing::UnitTest::GetInstance()
                                                  ->current_test_info()
                                                  ->name()) +
                                  "-failed.png");
            }
        }
    }
    static JourneyWorld* world;
};

JourneyWorld* PlayerJourney::world = nullptr;

TEST_F(PlayerJourney, FirstStartSignsInThroughTheBrowser) {
    ASSERT_TRUE(world->desktop.ready()) << "no private display or bus";
    const auto error = world->start_launcher();
    ASSERT_FALSE(error) << *error;
    auto& page = *world->driver;
    ASSERT_TRUE(page.wait_for_text("Connecte-toi pour jouer", kPatience)) << page.page_text();
    world->screenshot("1-onboarding.png");

    ASSERT_TRUE(page.click_when_ready("//button[contains(., 'Se connecter avec Microsoft')]", kPatience))
        << page.last_error();
    // The sign-in goes on in the desktop's browser, outside this page; the profile's name
    // appearing here is the sign that it came back.
    ASSERT_TRUE(page.wait_for_text(world->profile_name(), kPatience)) << page.page_text();
    EXPECT_NE(world->browser_log().find(world->auth.server.base_url() +
                                        "/consumers/oauth2/v2.0/authorize?"),
              std::string::npos)
        << "the system browser never opened the authorize page: " << world->browser_log();
    world->screenshot("2-signed-in.png");

    ASSERT_TRUE(page.click_when_ready("//button[contains(., 'Continuer')]", kPatience));
    ASSERT_TRUE(page.click_when_ready("//button[contains(., 'Commencer')]", kPatience));
    ASSERT_TRUE(page.wait_for_element(play_button, kPatience)) << page.page_text();
    world->screenshot("3-home.png");

    const std::string store = world->read_data_file("daredove.json");
    EXPECT_NE(store.find(world->profile_uuid()), std::string::npos) << store;
    // The comparison is on raw text, so it also relies on the store being written with one space
    // after the colon.
    EXPECT_NE(store.find("\"onboarded\": true"), std::string::npos) << store;
}

TEST_F(PlayerJourney, PlayInstallsTheGameAndRunsItToTheEnd) {
    auto& page = *world->driver;
    // Recording starts before the click: a phase shown right after it would otherwise be missed,
    // and wait_for_game_exit counts the label changes from here.
    world->record_play_labels();
    ASSERT_TRUE(page.click_when_ready(play_button, kPatience)) << page.last_error();
    ASSERT_TRUE(world->wait_for_game_exit(120s)) << page.page_text();
    world->screenshot("4-after-game.png");

    const auto seen = world->seen_play_labels();
    // These labels are gone by the time the game has ended, so they are looked for in the
    // recording and not on the page.
    for (const char* phase :
         {"Installation de Java", "Téléchargement de Minecraft", "Téléchargement des ressources"}) {
        EXPECT_NE(seen.find(phase), std::string::npos) << phase << " never showed: " << seen;
    }
    EXPECT_TRUE(world->installed_files_match()) << world->last_problem;

    // The game's own lines reach the console, the session's token masked.
    ASSERT_TRUE(page.click_when_ready("//nav//*[normalize-space()='Console']", kPatience));
    ASSERT_TRUE(page.wait_for_text(JourneyWorld::game_greeting, kPatience)) << page.page_text();
    EXPECT_NE(page.page_text().find("<jeton masqué>"), std::string::npos) << page.page_text();
    world->screenshot("5-console.png");

    const std::string store = world->read_data_file("daredove.json");
    EXPECT_NE(store.find(JourneyWorld::joined_server), std::string::npos)
        << "the server the game joined is not a recent server: " << store;
    ASSERT_TRUE(page.click_when_ready("//nav//*[normalize-space()='Accueil']", kPatience));
    EXPECT_TRUE(page.wait_for_text("Jouer", kPatience));
}

TEST_F(PlayerJourney, ARestartBringsTheAccountBackFromTheKeyring) {
    // Counted before the restart, so that an equal count afterwards proves the browser was not
    // opened again. The home folder belongs to the world and outlives the launcher.
    const std::size_t sign_ins = world->browser_log_lines();
    world->close_launcher();
    const auto error = world->start_launcher();
    ASSERT_FALSE(error) << *error;
    auto& page = *world->driver;
    ASSERT_TRUE(page.wait_for_element(play_button, kPatience)) << page.page_text();
    EXPECT_TRUE(page.wait_for_text(world->profile_name(), kPatience)) << page.page_text();
    EXPECT_EQ(page.page_text().find("Connecte-toi pour jouer"), std::string::npos);
    EXPECT_EQ(world->browser_log_lines(), sign_ins) << "the restart asked for a new sign-in";
    world->screenshot("6-restarted.png");
}

TEST_F(PlayerJourney, AGameThatCrashesShowsTheCrashDialog) {
    auto& page = *world->driver;
    world->make_the_game_crash(true);
    ASSERT_TRUE(page.click_when_ready(play_button, kPatience)) << page.last_error();
    ASSERT_TRUE(page.wait_for_text("Relancer", kPatience)) << page.page_text();
    EXPECT_NE(page.page_text().find(JourneyWorld::game_greeting), std::string::npos)
        << "the crash dialog does not show the last lines: " << page.page_text();
    world->screenshot("7-crash.png");
    // Switched off before the relaunch, so that the second run ends normally. The labels are
    // recorded anew because wait_for_game_exit needs to see one other than "Jouer" since the
    // latest recording.
    world->make_the_game_crash(false);
    world->record_play_labels();
    ASSERT_TRUE(page.click_when_ready("//button[contains(., 'Relancer')]", kPatience));
    EXPECT_TRUE(world->wait_for_game_exit(60s)) << page.page_text();
    EXPECT_EQ(page.page_text().find("s'est arrêté"), std::string::npos)
        << "the game started again crashed: " << page.page_text();
}

TEST_F(PlayerJourney, ACorruptedLibraryOnTheServerIsRefused) {
    auto& page = *world->driver;
    const std::filesystem::path library = world->corrupt_a_library();
    ASSERT_TRUE(page.click_when_ready(play_button, kPatience)) << page.last_error();
    ASSERT_TRUE(page.wait_for_text("Fichier corrompu après téléchargement", kPatience))
        << page.page_text();
    world->screenshot("8-corrupted.png");
    EXPECT_FALSE(std::filesystem::exists(library)) << "a corrupted library was put in place";
    // The partial download must not stay behind either: neither the final name nor the one with
    // ".part" may exist.
    EXPECT_FALSE(std::filesystem::exists(library.string() + ".part"));
    // A failed ASSERT above returns before this line, but the world is then marked broken and no
    // later step runs.
    world->repair_the_library();
}

TEST_F(PlayerJourney, TheContentServerDownIsSaidOnTheHomeScreen) {
    world->close_launcher();
    // Nothing brings the server back, so a step that needs the catalogue has to come before this
    // one.
    world->take_the_content_server_down();
    const auto error = world->start_launcher();
    ASSERT_FALSE(error) << *error;
    auto& page = *world->driver;
    EXPECT_TRUE(page.wait_for_text("Impossible de récupérer la configuration du jeu", kPatience))
        << page.page_text();
    world->screenshot("9-content-server-down.png");
}

TEST_F(PlayerJourney, NoSecretIsLeftInTheClear) {
    // With the launcher stopped, the files read next hold what it wrote through all the earlier
    // steps, sign-in, games and crash included.
    world->close_launcher();
    for (const auto& [where, text] : world->files_a_secret_must_not_reach()) {
        for (const std::string& secret : world->secrets()) {
            EXPECT_EQ(text.find(secret), std::string::npos) << secret << " is in " << where;
        }
    }
}

}  // namespace
}  // namespace daredove
