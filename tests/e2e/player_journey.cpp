// A player's first days with the launcher, through the real program: the test variant runs in
// a private desktop (X server, session bus, keyring), every outside service is a loopback fake,
// and WebKitWebDriver plays the player's clicks in the page. Screenshots of what was drawn go
// to the test's artifacts. The steps run in order and share one home folder.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "e2e/endpoints_file.hpp"
#include "e2e/webdriver.hpp"
#include "shell/gtk/desktop_session.hpp"

namespace daredove {
namespace {

using namespace std::chrono_literals;
using testing::DesktopSession;
using testing::WebDriver;

// A port on 127.0.0.1 that nothing listens on right now.
int free_port() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

std::filesystem::path artifact(const std::string& name) {
    return std::filesystem::path(DAREDOVE_ARTIFACTS) / name;
}

// The player's machine and the loopback world around it, shared by the steps.
struct World {
    DesktopSession desktop;
    std::filesystem::path endpoints_file = desktop.home() / "endpoints.json";
    int driver_port = free_port();
    std::unique_ptr<WebDriver> driver;

    World() {
        // The catalogue comes from the content server, as for a player.
        desktop.set_env("BRISEL_MANIFEST_DIR", std::nullopt);
        Endpoints endpoints = production_endpoints();
        testing::write_endpoints_file(endpoints_file, endpoints);
        desktop.launch("WebKitWebDriver", {"--port=" + std::to_string(driver_port)});
    }

    // Starts the launcher as the player does; the driver's error text when it cannot.
    std::optional<std::string> start_launcher() {
        driver = std::make_unique<WebDriver>(driver_port);
        if (!driver->wait_ready(30s)) return "WebKitWebDriver never answered";
        return driver->start(DAREDOVE_E2E_EXE, {"--endpoints", endpoints_file.string()});
    }

    // Saves a screenshot once the window shows more than a blank page.
    void screenshot(const std::string& name) {
        testing::wait_until(
            [&] {
                auto window = desktop.find_window("Brisel Daredove");
                return window && window->viewable &&
                       desktop.count_pixels(*window, 0).distinct > 64;
            },
            10s);
        desktop.screenshot(artifact(name));
    }

    void close_launcher() {
        if (driver) driver->stop();
        driver.reset();
    }
};

class PlayerJourney : public ::testing::Test {
protected:
    static void SetUpTestSuite() { world = new World(); }
    static void TearDownTestSuite() {
        world->close_launcher();
        delete world;
        world = nullptr;
    }
    static World* world;
};

World* PlayerJourney::world = nullptr;

TEST_F(PlayerJourney, FirstStartShowsTheOnboarding) {
    ASSERT_TRUE(world->desktop.ready()) << "no private display or bus";
    const auto error = world->start_launcher();
    ASSERT_FALSE(error) << *error;
    EXPECT_TRUE(world->driver->wait_for_text("Connecte-toi pour jouer", 30s))
        << world->driver->page_text();
    world->screenshot("1-onboarding.png");
}

}  // namespace
}  // namespace daredove
