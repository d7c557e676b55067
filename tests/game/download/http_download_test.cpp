// The downloader through the launcher's HTTP client and a loopback server.
#include <gtest/gtest.h>

#include "crypto/digest.hpp"
#include "fakes/fake_server.hpp"
#include "fakes/temp_dir.hpp"
#include "game/download/downloader.hpp"
#include "game/download/http_fetch.hpp"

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

}  // namespace
}  // namespace daredove
