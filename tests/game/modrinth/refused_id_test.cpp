#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fakes/fake_modrinth.hpp"
#include "fakes/loopback_endpoints.hpp"
#include "game/modrinth/project.hpp"
#include "game/modrinth/versions.hpp"

namespace daredove::modrinth {
namespace {

// A refused id is echoed in its error text at most as long as the longest id, control
// characters shown as U+FFFD, and nothing is asked of Modrinth.
TEST(RefusedModrinthId, IsEchoedCutAndWithoutControlCharacters) {
    testing::FakeModrinth fake;
    const Endpoints endpoints = testing::loopback_endpoints("http://127.0.0.1:1");
    HttpClient http = http_client(endpoints);
    const Client client{http, fake.api(), std::chrono::milliseconds(2000)};
    const std::function<Result<Manifest>()> no_catalogue = [] { return Result<Manifest>(Manifest{}); };
    const std::string prefix = "Données de version invalides : projet Modrinth « ";

    std::string huge(10 * 1024 * 1024, 'a');
    for (std::size_t i = 0; i < huge.size(); i += 7) huge[i] = '\x01';
    std::string huge_shown;
    for (std::size_t i = 0; i < 64; ++i) huge_shown += i % 7 == 0 ? "\xEF\xBF\xBD" : "a";
    // A cut that would split "é" (bytes 64 and 65) keeps the character whole out.
    const std::string accented = std::string(63, 'b') + "é" + std::string(10, 'b');

    struct Case {
        std::string id;
        std::string shown;
    };
    const std::vector<Case> cases{
        {huge, huge_shown + "…"},
        {std::string(65, 'a'), std::string(64, 'a') + "…"},
        {accented, std::string(63, 'b') + "…"},
        {"a\nb\x7F", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD"},
        {"a/b", "a/b"},
    };
    for (const Case& c : cases) {
        const auto answer = modrinth_project(client, c.id, "https://modrinth.example/", no_catalogue);
        const auto versions = list_project_versions(client, c.id, "1.21.4");
        ASSERT_FALSE(answer);
        ASSERT_FALSE(versions);
        for (const std::string& message : {answer.error().message(), versions.error().message()}) {
            // A text the size of the id is not printed whole.
            ASSERT_LE(message.size(), 512u) << message.substr(0, 512);
            EXPECT_EQ(message, prefix + c.shown + " ».");
        }
    }
    EXPECT_TRUE(fake.api_calls().empty());
}

}  // namespace
}  // namespace daredove::modrinth
