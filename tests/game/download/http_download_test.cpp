// The downloader through the launcher's HTTP client and a loopback server.
#include <fcntl.h>
#include <sys/file.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "crypto/digest.hpp"
#include "fakes/fake_server.hpp"
#include "fakes/temp_dir.hpp"
#include "game/download/downloader.hpp"
#include "game/download/http_fetch.hpp"
#include "lib/unique_fd.hpp"

namespace daredove {
namespace {

struct HttpDownloadTest : ::testing::Test {
    testing::TempDir dir;
    testing::FakeServer server;
    HttpClient client;

    DownloadItem item(const std::string& path, std::optional<std::uint64_t> size,
                      std::optional<std::string> sha1) {
        DownloadItem result{size, std::nullopt, server.url(path), dir / "out" / "file.jar", false};
        if (sha1) result.expected_hash = ExpectedHash::sha1(*sha1);
        return result;
    }
};

TEST_F(HttpDownloadTest, ServerErrorsAreTriedThreeTimes) {
    server.respond_status("/broken", 500, "oops");
    const auto result = download_one(client, item("/broken", std::nullopt, std::nullopt));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), DaredoveError::Kind::Network);
    EXPECT_EQ(server.request_count("/broken"), 3u);
}

TEST_F(HttpDownloadTest, AWrongDigestIsCorruptedAndLeavesNothing) {
    server.serve("/file.jar", "content");
    const auto it = item("/file.jar", std::nullopt, sha1_hex("other"));
    const auto result = download_one(client, it);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), DaredoveError::corrupted(it.url));
    EXPECT_EQ(server.request_count("/file.jar"), 3u);
    EXPECT_FALSE(std::filesystem::exists(it.dest));
    EXPECT_FALSE(std::filesystem::exists(partial_path(it.dest)));
}

TEST_F(HttpDownloadTest, ABodyCutShortIsANetworkFailure) {
    server.serve_short("/short.jar", "abc", 10);
    const auto result = download_one(client, item("/short.jar", 10, std::nullopt));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), DaredoveError::Kind::Network);
}

TEST_F(HttpDownloadTest, AShortBodyWithoutLengthOrDigestIsCorrupted) {
    // Chunked, so no Content-Length: the transfer itself ends well, only the size tells.
    server.on_get(testing::FakeServer::exact("/chunked.jar"),
                  [](const httplib::Request&, httplib::Response& response) {
                      response.set_chunked_content_provider(
                          "application/octet-stream",
                          [](std::size_t, httplib::DataSink& sink) {
                              sink.write("abc", 3);
                              sink.done();
                              return true;
                          });
                  });
    const auto it = item("/chunked.jar", 10, std::nullopt);
    const auto result = download_one(client, it);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), DaredoveError::corrupted(it.url));
    EXPECT_FALSE(std::filesystem::exists(it.dest));
    EXPECT_FALSE(std::filesystem::exists(partial_path(it.dest)));
}

TEST_F(HttpDownloadTest, AVerifiedBodyIsPutInPlace) {
    server.serve("/file.jar", "content");
    const auto it = item("/file.jar", 7, sha1_hex("content"));
    ASSERT_TRUE(download_one(client, it));
    EXPECT_EQ(std::filesystem::file_size(it.dest), 7u);
    ASSERT_TRUE(download_one(client, it));
    EXPECT_EQ(server.request_count("/file.jar"), 1u);
}

// Two installations of one folder at once (two launchers): a batch's download thread drives
// several transfers and holds their partial files' locks, so it never waits for another lock.
// Here another download holds one partial file until every other file of the batch is in place,
// as the second installation's thread would while it waits for one of ours: the batch ends.
TEST_F(HttpDownloadTest, ABatchNeverWaitsForAPartialFileAnotherDownloadHolds) {
    const std::string body(100'000, 'x');
    server.serve("/file.jar", body);
    const auto file = [&](const std::string& name) {
        return DownloadItem{body.size(), ExpectedHash::sha1(sha1_hex(body)),
                            server.url("/file.jar"), dir / "out" / name, false};
    };
    std::vector<DownloadItem> items{file("held.jar")};
    for (int i = 0; i < 15; ++i) items.push_back(file("free-" + std::to_string(i) + ".jar"));
    std::filesystem::create_directories(dir / "out");
    const std::filesystem::path held_part = partial_path(items.front().dest);
    UniqueFd holder(::open(held_part.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    ASSERT_TRUE(holder);
    ASSERT_EQ(::flock(holder.get(), LOCK_EX), 0);

    bool others_in_place_while_held = false;
    std::thread other_download([&] {
        const auto all_others_in_place = [&] {
            return std::all_of(items.begin() + 1, items.end(), [](const DownloadItem& item) {
                return std::filesystem::exists(item.dest);
            });
        };
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!all_others_in_place() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        others_in_place_while_held = all_others_in_place();
        // It ends as a download does: its partial file renamed away, its lock let go.
        ::unlink(held_part.c_str());
        holder.reset();
    });
    const auto done = download_all(items, body_fetch(client), [](std::uint64_t, std::uint64_t) {});
    other_download.join();
    ASSERT_TRUE(done) << done.error().message();
    EXPECT_TRUE(others_in_place_while_held);
    EXPECT_EQ(std::filesystem::file_size(items.front().dest), body.size());
}

}  // namespace
}  // namespace daredove
