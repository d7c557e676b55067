// The home and settings screens of the real program, drawn from what its own back end answers
// (the store, the machine's memory, the disk space of the data folder, the profile's skin in the
// 3D preview), in the private desktop of the end-to-end journey. Screenshots go to the test's
// artifacts.
#include <gtest/gtest.h>

#include <fstream>

#include "e2e/journey_world.hpp"
#include "fakes/fake_modrinth.hpp"
#include "fakes/fake_server.hpp"
#include "platform/memory.hpp"

namespace daredove {
namespace {

using namespace std::chrono_literals;
using testing::kPatience;
using testing::JourneyWorld;

constexpr std::size_t kMiB = 1024 * 1024;

void write_bytes(const std::filesystem::path& file, std::size_t size) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << std::string(size, 'b');
}

std::string attribute(testing::WebDriver& page, const std::string& selector,
                      const std::string& name) {
    const auto value = page.execute(
        "const element = document.querySelector(arguments[0]);"
        "return element ? element.getAttribute(arguments[1]) : null;",
        {selector, name});
    return value.is_string() ? value.get<std::string>() : std::string("(none)");
}

class RealScreens : public ::testing::Test {
protected:
    void TearDown() override { world.close_launcher(); }

    // A data folder with the player's choices and some of the game's files in it.
    void prepare_data_folder() {
        std::filesystem::create_directories(world.paths.root);
        std::ofstream(world.paths.root / "daredove.json")
            << R"({"settings": {"memoryAuto": false, "memoryGb": 3}, "onboarded": false})";
        write_bytes(world.paths.assets / "objects/ab/ab0000", 3 * kMiB / 2);
        write_bytes(world.paths.game / "screenshots/2026-12-01_20.15.00.png", 3 * kMiB);
        const auto old_log = world.paths.game / "logs/2026-10-01-1.log.gz";
        write_bytes(old_log, 512 * 1024);
        std::filesystem::last_write_time(
            old_log, std::filesystem::file_time_type::clock::now() - std::chrono::days(40));
    }

    // Whether the window, seen from the X server, shows more than a blank page.
    bool window_is_drawn() {
        const auto window = world.desktop.find_window("Brisel Daredove");
        return window && world.desktop.count_pixels(*window, 0).distinct > 64;
    }

    // How many pixels of the element's box, as the X server shows it, have the hue of the
    // player's skin (lit or shaded).
    long skin_pixels_in(const std::string& selector) {
        const auto window = world.desktop.find_window("Brisel Daredove");
        const auto box = world.driver->execute(
            "const element = document.querySelector(arguments[0]);"
            "if (!element) return null;"
            "const r = element.getBoundingClientRect();"
            "return [Math.round(r.left), Math.round(r.top), Math.round(r.width), Math.round(r.height)];",
            {selector});
        if (!window || !box.is_array() || box[2] <= 0 || box[3] <= 0) return 0;
        Display* display = world.desktop.display();
        XImage* image = XGetImage(display, DefaultRootWindow(display), window->x + box[0].get<int>(),
                                  window->y + box[1].get<int>(), box[2].get<unsigned>(),
                                  box[3].get<unsigned>(), AllPlanes, ZPixmap);
        if (!image) return 0;
        long count = 0;
        for (int y = 0; y < image->height; ++y) {
            for (int x = 0; x < image->width; ++x) {
                const auto pixel = static_cast<std::uint32_t>(XGetPixel(image, x, y));
                const int red = (pixel >> 16) & 0xff, green = (pixel >> 8) & 0xff, blue = pixel & 0xff;
                if (red > green + 60 && blue > green + 40) ++count;
            }
        }
        XDestroyImage(image);
        return count;
    }

    // The network's site (the world's server) with one long headline in its news feed.
    void serve_a_long_headline() {
        world.game.server.on_get(
            testing::FakeServer::exact("/api/daredove/news"),
            [](const httplib::Request&, httplib::Response& response) {
                const nlohmann::json item = {
                    {"title", std::string(kHeadline)},
                    {"excerpt", "Nouvelle carte, nouveaux donjons et un classement remis à zéro "
                                "pour tout le monde, et bien plus encore."},
                    {"url", "https://brisel.example/blog/saison-4"},
                    {"publishedAt", "2026-03-03T18:00:00+01:00"}};
                const nlohmann::json news = {{"items", nlohmann::json::array({item})}};
                response.set_content(news.dump(), "application/json");
            });
    }

    // What the web view shows cut or outside its box: the hero's label, title and excerpt
    // outside the band, and any of these or the open version picker's parts not drawn where
    // they stand (the middle of each edge hit-tested). Empty when all is whole.
    std::string cut_parts(const std::vector<std::string>& selectors, const std::string& within) {
        const auto answer = world.driver->execute(
            "const [selectors, within] = arguments;"
            "const outer = within ? document.querySelector(within).getBoundingClientRect()"
            "  : { top: 0, left: 0, bottom: innerHeight, right: innerWidth };"
            "const cut = [];"
            "for (const selector of selectors) {"
            "  const element = document.querySelector(selector);"
            "  if (!element) { cut.push(selector + ' absent'); continue; }"
            "  const box = element.getBoundingClientRect();"
            "  if (box.top < outer.top - 0.5 || box.bottom > outer.bottom + 0.5 ||"
            "      box.left < outer.left - 0.5 || box.right > outer.right + 0.5) cut.push(selector + ' outside');"
            "  const x = (box.left + box.right) / 2, y = (box.top + box.bottom) / 2;"
            "  for (const [px, py] of [[x, box.top + 2], [x, box.bottom - 2], [box.left + 2, y], [box.right - 2, y]])"
            "    if (!element.contains(document.elementFromPoint(px, py))) cut.push(selector + ' covered at ' + px + ',' + py);"
            "}"
            "return cut.join('; ');",
            {selectors, within});
        return answer.is_string() ? answer.get<std::string>() : answer.dump();
    }

    // Opens the version picker, waits for its opening animation to end, and answers what is cut.
    // The page's own click: the driver's pointer misses its target once the page is zoomed.
    std::string open_picker_and_find_cuts() {
        auto& page = *world.driver;
        if (!page.wait_for_element("//button[contains(@class, 'version-trigger')]", kPatience)) return "no picker";
        page.execute("document.querySelector('.version-trigger').click();");
        if (!testing::wait_until(
                [&] {
                    return page.execute(
                               "const p = document.querySelector('.version-popover');"
                               "return Boolean(p) && p.getAnimations().length === 0;") == true;
                },
                kPatience)) {
            return "the picker did not open";
        }
        return cut_parts(
            {".version-popover", ".version-header", ".version-entry", ".version-footer"}, "");
    }

    // To a zoom through the appearance settings, as the player would, then back home. The page's
    // own clicks, as for the picker.
    void choose_zoom(int zoom) {
        auto& page = *world.driver;
        for (const std::string& target :
             {std::string("//button[@aria-label='Paramètres']"),
              std::string("//nav[@aria-label='Paramètres']//button[normalize-space()='Apparence']"),
              "//button[@role='radio'][normalize-space()='" + std::to_string(zoom) + " %']",
              std::string("//nav[@aria-label='Sections']//button[normalize-space()='Accueil']")}) {
            ASSERT_TRUE(page.wait_for_element(target, kPatience))
                << target << " is not on " << page.page_text();
            page.execute(
                "document.evaluate(arguments[0], document, null, "
                "XPathResult.FIRST_ORDERED_NODE_TYPE, null)"
                ".singleNodeValue.click();",
                {target});
        }
    }

    // Resizes the program's window as the player would drag its edge (the private display has no
    // window manager: the X server takes the size as asked).
    void resize_window(int width, int height) {
        const auto window = world.desktop.find_window("Brisel Daredove");
        ASSERT_TRUE(window) << "no window";
        if (window->width == width && window->height == height) return;
        XResizeWindow(world.desktop.display(), window->id, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
        XFlush(world.desktop.display());
    }

    // Closes the picker and waits for its closing animation to take it off the page.
    void close_picker() {
        auto& page = *world.driver;
        page.execute("document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));");
        EXPECT_TRUE(testing::wait_until(
            [&] {
                return page.execute(
                           "return document.querySelector('.version-popover') === null;") == true;
            },
            kPatience))
            << "the picker stays open";
    }

    static constexpr const char* kHeadline =
        "La saison 4 de la Survie commence avec une carte immense et des donjons inédits pour tous";

    long pixels_near(std::uint32_t colour) {
        const auto window = world.desktop.find_window("Brisel Daredove");
        return window ? world.desktop.count_pixels(*window, colour).matching : 0;
    }

    JourneyWorld world;
};

TEST_F(RealScreens, HomeAndSettingsShowWhatTheBackEndAnswers) {
    ASSERT_TRUE(world.desktop.ready()) << "no private display or bus";
    prepare_data_folder();
    const auto error = world.start_launcher();
    ASSERT_FALSE(error) << *error;
    ASSERT_TRUE(world.sign_in_and_reach_home()) << world.last_problem;
    auto& page = *world.driver;

    // Home: the signed-in account, the catalogue's modes, the play button.
    EXPECT_TRUE(testing::wait_until(
        [&] { return page.page_text().find("C'est prêt") == std::string::npos; }, kPatience))
        << "the summary stays over home: " << page.page_text();
    for (const std::string& text : {world.profile_name(), std::string("Jouer"),
                                   std::string("Modes de jeu"), std::string("Lobby"),
                                   std::string("Survie")}) {
        EXPECT_TRUE(page.wait_for_text(text, kPatience)) << text << " is not on " << page.page_text();
    }
    // The window shows home once the gold of the play button is painted.
    EXPECT_TRUE(testing::wait_until([&] { return pixels_near(0xffd457) > 1000; }, kPatience))
        << "no play button painted: " << pixels_near(0xffd457) << " gold pixels";
    // The hero's 3D preview draws the profile's skin, fetched from the textures host.
    const std::string figure = ".hero-figure canvas";
    EXPECT_TRUE(testing::wait_until([&] { return skin_pixels_in(figure) > 2000; }, kPatience))
        << skin_pixels_in(figure) << " pixels of the skin in the preview";
    world.screenshot("real-home.png");
    EXPECT_TRUE(window_is_drawn());

    // Settings: the store's account and memory choice, the machine's own memory.
    ASSERT_TRUE(page.click_when_ready("//button[@aria-label='Paramètres']", kPatience));
    ASSERT_TRUE(page.wait_for_text("Compte actif", kPatience)) << page.page_text();
    EXPECT_NE(page.page_text().find(world.profile_name()), std::string::npos);
    world.screenshot("real-settings.png");
    EXPECT_TRUE(window_is_drawn());

    const std::uint64_t total_gb = memory_figures(total_memory_mib()).total_gb;
    ASSERT_TRUE(page.click_when_ready("//nav[@aria-label='Paramètres']//button[normalize-space()='Jeu']", kPatience));
    EXPECT_TRUE(page.wait_for_text("Ton ordinateur a " + std::to_string(total_gb) + " Go de mémoire", kPatience))
        << page.page_text();
    const std::string slider = "[role=slider][aria-label='Mémoire allouée']";
    EXPECT_EQ(attribute(page, slider, "aria-valuemin"), "2");
    EXPECT_EQ(attribute(page, slider, "aria-valuemax"),
              std::to_string(std::max<std::uint64_t>(4, total_gb - 2)));
    EXPECT_EQ(attribute(page, slider, "aria-valuenow"), "3");
    world.screenshot("real-settings-game.png");

    // Storage: the sizes of what lies in the data folder, the old log to clean, the folder.
    ASSERT_TRUE(page.click_when_ready("//nav[@aria-label='Paramètres']//button[normalize-space()='Stockage']", kPatience));
    EXPECT_TRUE(page.wait_for_text(world.paths.game.string(), kPatience)) << page.page_text();
    EXPECT_EQ(attribute(page, ".storage-bar", "aria-label"),
              "Ressources du jeu 1,5 Mo, Captures d'écran 3 Mo");
    EXPECT_NE(page.page_text().find("4,5 Mo"), std::string::npos) << page.page_text();
    EXPECT_NE(page.page_text().find("Nettoyer (512 Ko)"), std::string::npos) << page.page_text();
    world.screenshot("real-settings-storage.png");
    EXPECT_TRUE(window_is_drawn());
}

// The hero's headline and the version picker in the usual window (1100 × 680) and in the smallest
// it allows (1000 × 640), at 100 % and at the largest zoom the settings offer (125 %: the window's
// 1100 × 680 is then a page of 880 × 544), in the real web view.
TEST_F(RealScreens, HeadlineAndVersionPickerAreWholeAtEveryZoom) {
    ASSERT_TRUE(world.desktop.ready()) << "no private display or bus";
    serve_a_long_headline();
    const auto error = world.start_launcher();
    ASSERT_FALSE(error) << *error;
    ASSERT_TRUE(world.sign_in_and_reach_home()) << world.last_problem;
    auto& page = *world.driver;
    const std::vector<std::string> hero = {".featured-label", ".featured-title",
                                           ".featured-excerpt"};

    struct Step {
        int width, height, zoom;
    };
    int zoom_now = 100;
    for (const Step step :
         {Step{1100, 680, 100}, Step{1100, 680, 125}, Step{1000, 640, 125}, Step{1000, 640, 100}}) {
        const std::string name = std::to_string(step.width) + "x" + std::to_string(step.height) +
                                 "-" + std::to_string(step.zoom);
        if (step.zoom != zoom_now) {
            ASSERT_NO_FATAL_FAILURE(choose_zoom(step.zoom));
            zoom_now = step.zoom;
        }
        ASSERT_NO_FATAL_FAILURE(resize_window(step.width, step.height));
        ASSERT_TRUE(page.wait_for_element("//h1[contains(@class, 'featured-title')]", kPatience))
            << page.page_text();
        // The web view's zoom makes the window's pixels a smaller page.
        const nlohmann::json size = {step.width * 100 / step.zoom, step.height * 100 / step.zoom};
        EXPECT_TRUE(testing::wait_until(
            [&] { return page.execute("return [innerWidth, innerHeight];") == size; }, kPatience))
            << "page of " << page.execute("return [innerWidth, innerHeight];").dump() << " at "
            << name;
        page.execute_async("document.fonts.ready.then(() => arguments[0](true));");
        EXPECT_EQ(cut_parts(hero, ".home-hero"), "") << "at " << name;
        world.screenshot("real-home-headline-" + name + ".png");
        EXPECT_EQ(open_picker_and_find_cuts(), "") << "at " << name;
        world.screenshot("real-home-version-picker-" + name + ".png");
        close_picker();
    }
}

// What the player reads when a mod cannot be installed because Modrinth or the mod's file cannot
// be reached: after "Erreur réseau : ", French words for the kind of failure, with the host where
// it helps. Six projects of the search, each failing its own way.
TEST_F(RealScreens, NetworkFailuresReadInFrench) {
    ASSERT_TRUE(world.desktop.ready()) << "no private display or bus";
    std::string closed_port;
    {
        testing::FakeServer gone;
        closed_port = gone.base_url();
    }
    // A label longer than DNS allows, under the reserved .invalid: the system's resolver
    // refuses the name without sending a query anywhere.
    const std::string unknown_host = std::string(64, 'a') + ".invalid";
    struct Case {
        std::string id, title, text;
    };
    const std::vector<Case> cases = {
        {"refus", "Port fermé", "Erreur réseau : connexion refusée par 127.0.0.1"},
        {"inconnu", "Hôte inconnu",
         "Erreur réseau : " + unknown_host + " introuvable, vérifie ta connexion Internet"},
        {"absent", "Projet absent",
         "Erreur réseau : 127.0.0.1 a répondu 404 (introuvable), réessaie plus tard"},
        {"panne", "Serveur en panne",
         "Erreur réseau : 127.0.0.1 a répondu 503 (problème du serveur), réessaie plus tard"},
        {"muet", "Serveur muet", "Erreur réseau : 127.0.0.1 ne répond pas (délai dépassé)"},
        {"portail", "Portail Wi-Fi",
         "Erreur réseau : réponse inattendue de 127.0.0.1 : un portail Wi-Fi demande peut-être une "
         "connexion"},
    };
    testing::FakeServer modrinth;
    nlohmann::json hits = nlohmann::json::array();
    for (const Case& c : cases) {
        hits.push_back({{"project_id", c.id}, {"slug", c.id}, {"title", c.title},
                        {"description", "Un mod qui ne s'installe pas."}, {"author", "brisel"},
                        {"downloads", 12}});
    }
    modrinth.serve("/v2/search", nlohmann::json({{"hits", hits}, {"total_hits", hits.size()}}).dump(),
                   "application/json");
    const auto versions_with_file = [](const std::string& id, const std::string& url) {
        return "[" + testing::version_json(id, "1.0", "release", {{id + ".jar", url, "ab"}}) + "]";
    };
    modrinth.serve("/v2/project/refus/version", versions_with_file("refus", closed_port + "/refus.jar"),
                   "application/json");
    modrinth.serve("/v2/project/inconnu/version",
                   versions_with_file("inconnu", "http://" + unknown_host + ":8080/inconnu.jar"),
                   "application/json");
    modrinth.respond_status("/v2/project/absent/version", 404);
    modrinth.respond_status("/v2/project/panne/version", 503);
    // Held past the ten seconds Modrinth's requests may take.
    modrinth.serve_gated("/v2/project/muet/version", "[]");
    // A Wi-Fi portal's page in place of Modrinth's answer.
    modrinth.serve("/v2/project/portail/version", "<html><body>Connecte-toi</body></html>",
                   "text/html");
    world.use_modrinth_api(modrinth.url("/v2"));

    const auto error = world.start_launcher();
    ASSERT_FALSE(error) << *error;
    ASSERT_TRUE(world.sign_in_and_reach_home()) << world.last_problem;
    auto& page = *world.driver;
    // The page's own clicks, as for the picker.
    const auto click = [&](const std::string& xpath) {
        ASSERT_TRUE(page.wait_for_element(xpath, kPatience)) << xpath << " is not on " << page.page_text();
        page.execute(
            "document.evaluate(arguments[0], document, null, "
            "XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue.click();",
            {xpath});
    };
    ASSERT_NO_FATAL_FAILURE(click("//nav[@aria-label='Sections']//button[normalize-space()='Mods']"));
    ASSERT_NO_FATAL_FAILURE(click("//button[@role='tab'][contains(., 'Mes mods')]"));
    ASSERT_NO_FATAL_FAILURE(click("//button[contains(., 'Rechercher un mod')]"));
    ASSERT_TRUE(page.wait_for_element("//input[@type='search']", kPatience)) << page.page_text();
    page.execute(
        "const field = document.querySelector('input[type=search]');"
        "field.value = 'brisel';"
        "field.dispatchEvent(new Event('input', { bubbles: true }));");
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(click("//button[@aria-label='Installer " + c.title + "']"));
    }
    for (const Case& c : cases) {
        EXPECT_TRUE(page.wait_for_text(c.text, kPatience))
            << c.id << ": " << c.text << " is not on " << page.page_text();
    }
    world.screenshot("real-network-failures.png");
    const std::string shown = page.page_text();
    for (const char* english : {"Failed to connect", "Could not resolve", "returned error", "timed out",
                                "expected value", "error decoding"}) {
        EXPECT_EQ(shown.find(english), std::string::npos) << english << " is on " << shown;
    }
}

}  // namespace
}  // namespace daredove
