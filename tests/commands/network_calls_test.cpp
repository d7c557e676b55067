// The network commands under load and late: the network pool stays within its cap, the calls
// past it wait their turn, and every bound counts from the call.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "commands/invoke_handler.hpp"
#include "fakes/black_hole.hpp"
#include "fakes/fake_server.hpp"
#include "fakes/loopback_endpoints.hpp"
#include "fakes/pending_answer.hpp"
#include "fakes/scoped_env.hpp"
#include "fakes/fake_shell.hpp"
#include "fakes/temp_dir.hpp"
#include "net/abandon.hpp"

namespace daredove {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::size_t threads_of_this_process() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& task :
         std::filesystem::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

class NetworkCalls : public ::testing::Test {
  protected:
    // A call of `command` with `args` that reached the shell at `received`.
    void call(const std::string& command, const nlohmann::json& args, Clock::time_point received,
              CallAnswerer::Sink sink, AbandonFlag document_gone = nullptr) {
        CommandCall call{.name = command,
                         .payload = JsonArguments{args.dump()},
                         .headers = {},
                         .origin = {"main", "main", true, std::move(document_gone)},
                         .answerer = CallAnswerer(command, std::move(sink)),
                         .received = received};
        ASSERT_TRUE(invoke_handler(services, handle, call));
    }

    FakeShell shell;
    ManagedStates states;
    AppContext context;
    const std::vector<std::string> arguments = {"brisel-daredove"};
    struct UnusedAutostart final : StartWithSystem {
        std::expected<void, std::string> enable() override { return {}; }
        std::expected<void, std::string> disable() override { return {}; }
    } autostart;
    NoPackageIdentity identity;
    SwitchesInSaveOrder turns;
    CommandServices services{
        autostart, identity, nullptr, turns, [] { return std::chrono::system_clock::now(); }, {}};
    // Last, so that it joins the calls' tasks before what they reach ends.
    AsyncRuntime runtime{2, 2};
    const AppHandle handle{shell, runtime, states, context, arguments};
};

struct TimedAnswer {
    Clock::time_point received;
    std::atomic<Clock::rep> answered{0};  // the answer's time since the clock's epoch, 0: none
    std::string json;
};

TEST_F(NetworkCalls, ABlackHoleRouteHoldsTheNetworkPoolWithinItsCap) {
    testing::SilentNameServer name_server;
    testing::UnacceptingListener peer;
    services.dns.servers = name_server.server();
    // A name the name server never resolves (its SRV record first), and an address whose
    // listener never accepts.
    const std::vector<std::string> hosts{"black-hole.test", peer.address()};
    constexpr std::size_t calls = 1500;
    std::vector<std::unique_ptr<TimedAnswer>> answers;
    for (std::size_t i = 0; i < calls; ++i) answers.push_back(std::make_unique<TimedAnswer>());

    const std::size_t before = threads_of_this_process();
    std::size_t most_threads = before;
    for (std::size_t i = 0; i < calls; ++i) {
        TimedAnswer& answer = *answers[i];
        answer.received = Clock::now();
        call("server_status", {{"host", hosts[i % 2]}}, answer.received,
             [&answer](bool, std::string json) {
                 answer.json = std::move(json);
                 answer.answered = Clock::now().time_since_epoch().count();
             });
        most_threads = std::max(most_threads, threads_of_this_process());
    }
    const auto all_answered = [&] {
        return std::all_of(answers.begin(), answers.end(),
                           [](const auto& answer) { return answer->answered != 0; });
    };
    const Clock::time_point give_up = Clock::now() + 60s;
    while (!all_answered() && Clock::now() < give_up) {
        most_threads = std::max(most_threads, threads_of_this_process());
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(all_answered());
    std::this_thread::sleep_for(200ms);
    most_threads = std::max(most_threads, threads_of_this_process());

    EXPECT_LE(most_threads, before + network_thread_cap);
    // The status's 6 s bound, with room for a loaded machine: a call that waited for a whole
    // turn behind the first ones would take twice as long.
    const Clock::duration bound = 6s + 3s;
    std::size_t late = 0;
    for (const auto& answer : answers) {
        EXPECT_EQ(answer->json, R"({"online":false,"players":null,"max":null,"favicon":null})");
        const Clock::time_point answered{Clock::duration(answer->answered.load())};
        if (answered - answer->received > bound) ++late;
    }
    EXPECT_EQ(late, 0u);
}

TEST_F(NetworkCalls, ASiteFeedBoundCountsFromTheCall) {
    testing::FakeServer site;
    site.serve("/api/daredove/news", R"({"items":[]})", "application/json");
    site.serve("/api/daredove/status", R"({"servers":[]})", "application/json");
    site.serve_gated("/api/daredove/votes", R"({"votes":[]})");
    services.endpoints = testing::loopback_endpoints(site.base_url());
    const testing::ScopedEnv base("BRISEL_SITE_URL", std::nullopt);
    constexpr const char* nothing = R"({"news":null,"modes":null,"votes":null})";

    // Received longer ago than the site's 10 s bound: answered at once, the site never asked.
    testing::PendingAnswer past;
    call("site_feed", nlohmann::json::object(), Clock::now() - 11s, past.sink());
    EXPECT_EQ(past.json(), nothing);
    EXPECT_EQ(site.requests().size(), 0u);

    // Received 8 s ago: the held part has what is left of the bound, not 10 s of its own.
    testing::PendingAnswer late;
    call("site_feed", nlohmann::json::object(), Clock::now() - 8s, late.sink());
    const bool answered = late.wait(5s);
    site.open_gate();
    ASSERT_TRUE(answered) << "the held part had a bound of its own";
    EXPECT_EQ(late.json(), R"({"news":[],"modes":[],"votes":null})");
}

TEST_F(NetworkCalls, AModrinthSearchBoundCountsFromTheCallCatalogueIncluded) {
    // The catalogue's server never accepts, Modrinth never answers: the search has what is
    // left of its 10 s from the call for both, not 30 s of connection and 10 more of its own.
    testing::UnacceptingListener content;
    testing::FakeServer modrinth;
    modrinth.serve_gated("/search", "{}");
    services.endpoints = testing::loopback_endpoints(modrinth.base_url());
    services.endpoints.content_server = "http://" + content.address();
    testing::TempDir home;
    const testing::ScopedEnv home_folder("HOME", home.path().string());
    const testing::ScopedEnv no_local_catalogue("BRISEL_MANIFEST_DIR", std::nullopt);
    testing::PendingAnswer answer;
    const Clock::time_point received = Clock::now() - 7s;
    call("search_modrinth", {{"query", "carte"}, {"offset", 0}}, received, answer.sink());
    const bool answered = answer.wait(6s);
    modrinth.open_gate();
    ASSERT_TRUE(answered) << "the search waited past its bound from the call";
    EXPECT_LT(Clock::now() - received, 10s + 2s);
    EXPECT_FALSE(answer.ok());
}

TEST_F(NetworkCalls, AReplacedDocumentsReadsAreDroppedWhileItsChangesStillRun) {
    const auto gone = std::make_shared<std::atomic<bool>>(true);
    // A read of a closed port would answer offline at once: dropped, its answerer lost.
    testing::PendingAnswer read;
    call("server_status", {{"host", "127.0.0.1:1"}}, Clock::now(), read.sink(), gone);
    ASSERT_TRUE(read.wait(5s));
    EXPECT_FALSE(read.ok()) << read.json();
    // A call that changes something (the pending update) runs to its answer all the same.
    testing::PendingAnswer change;
    call("check_update", nlohmann::json::object(), Clock::now(), change.sink(), gone);
    ASSERT_TRUE(change.wait(5s));
    EXPECT_EQ(change.json(),
              R"("Impossible de vérifier les mises à jour du launcher : aucune adresse de mise à jour n'est configurée.")");
    // The same read of a document still shown is answered.
    testing::PendingAnswer shown;
    call("server_status", {{"host", "127.0.0.1:1"}}, Clock::now(), shown.sink(),
         std::make_shared<std::atomic<bool>>(false));
    ASSERT_TRUE(shown.wait(5s));
    EXPECT_TRUE(shown.ok());
}

}  // namespace
}  // namespace daredove
