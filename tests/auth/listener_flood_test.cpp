// Floods of connections on the sign-in's loopback listener, which any local program can reach
// (its port is on the browser's command line): the browser sends its redirect once, and must
// get the success page whatever else connects.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <thread>
#include <vector>

#include "auth/sign_in.hpp"
#include "auth_fixture.hpp"

namespace daredove {
namespace {

// Peers that connect to the listener on threads of their own, each holding up to `hold`
// connections (closing each at once when `hold` is 0), until stopped or past a bound of time.
class Flood {
  public:
    struct Shape {
        const char* name;
        int threads;
        int hold;                  // connections each thread keeps open
        bool sustained;            // goes on while the browser sends (else: one burst first)
        bool ipv6;                 // every other thread over [::1] when set
        std::string first_bytes;   // what each connection sends (nothing: a silent peer)
    };

    Flood(int port, const Shape& shape) : shape_(shape) {
        for (int t = 0; t < shape.threads; ++t) {
            threads_.emplace_back([this, port, ipv6 = shape.ipv6 && t % 2 == 1] { run(port, ipv6); });
        }
    }
    ~Flood() {
        stop_ = true;
        for (std::thread& thread : threads_) thread.join();
    }

    // Waits until the flood has made `count` connections (or its threads have ended).
    void wait_for(int count) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (made_ < count && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

  private:
    void run(int port, bool ipv6) {
        std::vector<int> held;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!stop_ && std::chrono::steady_clock::now() < until) {
            if (static_cast<int>(held.size()) >= std::max(shape_.hold, 1)) {
                if (!shape_.sustained) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    continue;
                }
                ::close(held.front());  // the oldest goes, the flood goes on
                held.erase(held.begin());
            }
            const int fd = testing::connect_to_listener(port, ipv6);
            if (fd < 0) continue;
            ++made_;
            if (!shape_.first_bytes.empty()) {
                (void)::send(fd, shape_.first_bytes.data(), shape_.first_bytes.size(), MSG_NOSIGNAL);
            }
            if (shape_.hold == 0) {
                ::close(fd);
            } else {
                held.push_back(fd);
            }
        }
        for (int fd : held) ::close(fd);
    }

    Shape shape_;
    std::atomic<bool> stop_{false};
    std::atomic<int> made_{0};
    std::vector<std::thread> threads_;
};

// The listener's port, from the redirect address in the authorize address the browser got.
int port_in(const std::string& authorize_address) {
    std::smatch found;
    if (!std::regex_search(authorize_address, found, std::regex("localhost%3A([0-9]+)"))) return 0;
    return std::stoi(found[1]);
}

class ListenerFlood : public testing::AuthFixture {};

TEST_F(ListenerFlood, TheBrowsersRequestSentOnceGetsTheSuccessPage) {
    const Flood::Shape shapes[] = {
        {"burst of silent connections", 1, 300, false, false, ""},
        {"burst of silent connections over both families", 2, 200, false, true, ""},
        {"sustained silent connections", 4, 200, true, false, ""},
        {"sustained silent connections over both families", 4, 200, true, true, ""},
        {"burst of heads never ended", 2, 100, false, true, "GET /?state=x HTTP/1.1\r\n"},
        {"sustained connect and close", 4, 0, true, true, ""},
    };
    timings.redirect_read = std::chrono::seconds(5);
    timings.sign_in_deadline = std::chrono::seconds(60);
    for (const Flood::Shape& shape : shapes) {
        for (const bool browser_ipv6 : {false, true}) {
            SCOPED_TRACE(::testing::Message() << shape.name << (browser_ipv6 ? ", browser over [::1]" : ""));
            testing::FakeBrowser browser_of_shape;
            browser_of_shape.over_ipv6 = browser_ipv6;
            browser_of_shape.hold();
            std::expected<std::string, std::string> answer;
            std::thread signing([&] { answer = login(services(), browser_of_shape, state, current); });
            browser_of_shape.wait_until_opened(1);
            const int port = port_in(browser_of_shape.opened().at(0));
            ASSERT_NE(port, 0);
            {
                Flood flood(port, shape);
                flood.wait_for(shape.threads * std::max(shape.hold, 50));
                browser_of_shape.release();
                signing.join();
            }
            ASSERT_TRUE(answer) << answer.error();
            const auto answers = browser_of_shape.finish();
            ASSERT_EQ(answers.size(), 1u);
            EXPECT_EQ(answers[0].status(), 200) << answers[0].raw;
            EXPECT_NE(answers[0].body().find("Connexion réussie."), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace daredove
