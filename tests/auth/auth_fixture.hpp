// What the sign-in and account tests share: the four loopback fakes, an in-memory vault, a
// store in a temporary folder, the current session, a fake browser, captured diagnostic lines
// and bounds no loaded machine reaches.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "auth/account_operations.hpp"
#include "auth/auth_services.hpp"
#include "auth/current_session.hpp"
#include "auth/vault.hpp"
#include "fakes/fake_auth_services.hpp"
#include "fakes/fake_browser.hpp"
#include "fakes/memory_secret_store.hpp"
#include "fakes/temp_dir.hpp"
#include "store/live_store.hpp"

namespace daredove::testing {

// Bounds no loaded machine reaches on loopback: a test that waits for one sets its own.
inline AuthTimings test_auth_timings() {
    AuthTimings timings;
    timings.sign_in_deadline = std::chrono::minutes(2);
    timings.requests.connect = std::chrono::seconds(60);
    timings.requests.total = std::chrono::seconds(60);
    return timings;
}

class AuthFixture : public ::testing::Test {
  protected:
    AuthServices services() {
        AuthServices made{endpoints, vault};
        made.timings = timings;
        made.unix_now = [this] { return now; };
        made.diagnostic = [this](const std::string& line) {
            std::lock_guard lock(lines_mutex);
            lines.push_back(line);
        };
        return made;
    }

    // Starts `remove_account` of `uuid` on a thread, and returns once it waits for the accounts'
    // turn (or, were it not made to, has ended).
    std::thread start_removal(std::string uuid, CommandAnswer& removed) {
        auto ended = std::make_shared<std::atomic<bool>>(false);
        std::thread removing([this, uuid = std::move(uuid), &removed, ended] {
            removed = remove_account(services(), state, current, uuid);
            *ended = true;
        });
        while (current.account_turn().waiting() == 0 && !*ended) std::this_thread::yield();
        return removing;
    }

    // The removal of the only account left nothing of it: no secret, no entry, no session.
    void expect_only_account_removed(const CommandAnswer& removed) {
        ASSERT_TRUE(removed) << removed.error();
        EXPECT_EQ(*removed, "null");
        EXPECT_TRUE(secrets.entries().empty());
        const Stored stored = stored_snapshot(state);
        EXPECT_TRUE(stored.accounts.empty());
        EXPECT_FALSE(stored.active_account);
        EXPECT_FALSE(current.snapshot());
    }

    std::string store_file_text() const {
        std::ifstream file(dir / "daredove.json");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    FakeAuthServices fakes;
    Endpoints endpoints = fakes.endpoints();
    MemorySecretStore secrets;
    Vault vault{secrets};
    TempDir dir;
    LiveStore state{dir.path()};
    CurrentSession current;
    FakeBrowser browser;
    AuthTimings timings = test_auth_timings();
    std::uint64_t now = 1'800'000'000;
    std::mutex lines_mutex;
    std::vector<std::string> lines;
};

}  // namespace daredove::testing
