#include "skins/skin_requests.hpp"

#include <gtest/gtest.h>

#include "crypto/base64.hpp"
#include "fakes/fake_server.hpp"
#include "fakes/loopback_endpoints.hpp"

namespace daredove {
namespace {

using testing::FakeServer;

std::string png_bytes(std::size_t size) {
    std::string bytes(size, 'x');
    const char head[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x40\0\0\0\x40";
    std::copy(head, head + 24, bytes.begin());
    return bytes;
}

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(SkinTexture, DataUrlsAreDecodedWithoutAnyRequest) {
    FakeServer server;
    const HttpClient client = skin_http_client();
    const std::string image = png_bytes(64);

    const auto decoded =
        obtain_skin_image("data:image/png;base64," + base64_encode(image), client, "127.0.0.1");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(text_of(*decoded), image);

    const auto empty = obtain_skin_image("data:image/png;base64,", client, "127.0.0.1");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());  // refused by the skin image check afterwards

    for (const std::string& texture :
         {std::string("data:image/png;base64,@@@@"), "DATA:IMAGE/PNG;BASE64," + base64_encode(image),
          std::string("data:image/png;base64,AAA")}) {
        const auto refused = obtain_skin_image(texture, client, "127.0.0.1");
        ASSERT_FALSE(refused) << texture;
        EXPECT_EQ(refused.error(), SkinError::not_a_skin()) << texture;
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST(SkinTexture, AddressesMustBeOnTheTextureHost) {
    FakeServer server;
    server.serve("/texture/abc", png_bytes(100), "image/png");
    const HttpClient client = skin_http_client();
    const std::string port = std::to_string(server.port());

    struct Case {
        std::string address;
        std::string host;
        bool fetched;
    };
    const Case cases[] = {
        {server.url("/texture/abc"), "127.0.0.1", true},
        {"http://LocalHost:" + port + "/texture/abc", "localhost", true},
        {server.url("/texture/abc"), "textures.minecraft.example", false},
        {"http://user:secret@127.0.0.1:" + port + "/texture/abc", "127.0.0.1", false},
        {"ftp://127.0.0.1:" + port + "/texture/abc", "127.0.0.1", false},
        {"file:///etc/passwd", "", false},
        {"/texture/abc", "127.0.0.1", false},
        {"pas une adresse", "127.0.0.1", false},
    };
    for (const Case& c : cases) {
        const std::size_t before = server.requests().size();
        const auto image = obtain_skin_image(c.address, client, c.host);
        EXPECT_EQ(image.has_value(), c.fetched) << c.address;
        if (image) {
            EXPECT_EQ(text_of(*image), png_bytes(100));
        } else {
            EXPECT_EQ(image.error(), SkinError::not_a_skin()) << c.address;
        }
        EXPECT_EQ(server.requests().size(), before + (c.fetched ? 1 : 0)) << c.address;
    }
}

TEST(SkinTexture, DownloadFailuresAreNetworkErrorsAndLongBodiesAreCut) {
    FakeServer server;
    server.respond_status("/missing", 404);
    server.serve("/largest", png_bytes(262'144), "image/png");
    server.serve("/too-long", png_bytes(4 << 20), "image/png");
    server.redirect("/elsewhere", "file:///etc/passwd");
    const HttpClient client = skin_http_client();

    const auto missing = obtain_skin_image(server.url("/missing"), client, "127.0.0.1");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), SkinError::Kind::Network);
    EXPECT_NE(missing.error().message().find("404"), std::string::npos) << missing.error().message();

    const auto largest = obtain_skin_image(server.url("/largest"), client, "127.0.0.1");
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->size(), 262'144u);

    const auto too_long = obtain_skin_image(server.url("/too-long"), client, "127.0.0.1");
    ASSERT_FALSE(too_long);
    EXPECT_EQ(too_long.error(), SkinError::not_a_skin());

    const auto redirected = obtain_skin_image(server.url("/elsewhere"), client, "127.0.0.1");
    ASSERT_FALSE(redirected);
    EXPECT_EQ(redirected.error().kind(), SkinError::Kind::Network);
}

TEST(SkinTexture, EveryRedirectHopIsHeldToTheTextureHost) {
    FakeServer textures;
    FakeServer elsewhere;
    textures.serve("/texture/abc", png_bytes(100), "image/png");
    elsewhere.serve("/texture/abc", png_bytes(100), "image/png");
    const std::string port = std::to_string(textures.port());
    const std::string elsewhere_port = std::to_string(elsewhere.port());
    textures.redirect("/same-host", "/texture/abc");
    textures.redirect("/other-host", "http://localhost:" + port + "/texture/abc");
    textures.redirect("/other-service", "http://localhost:" + elsewhere_port + "/texture/abc");
    textures.redirect("/user-info", "http://user:secret@127.0.0.1:" + port + "/texture/abc");
    textures.redirect("/two-hops", "/other-host");
    const HttpClient client = skin_http_client();

    struct Case {
        std::string path;
        bool fetched;
    };
    const Case cases[] = {
        {"/same-host", true},
        {"/other-host", false},
        {"/other-service", false},
        {"/user-info", false},
        {"/two-hops", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::size_t before = textures.request_count("/texture/abc");
        const auto image = obtain_skin_image(textures.url(c.path), client, "127.0.0.1");
        EXPECT_EQ(image.has_value(), c.fetched);
        if (!image) {
            EXPECT_EQ(image.error().kind(), SkinError::Kind::Network);
        }
        EXPECT_EQ(textures.request_count("/texture/abc"), before + (c.fetched ? 1 : 0));
    }
    for (const auto& request : textures.requests()) EXPECT_EQ(request.header("Authorization"), "");
    EXPECT_TRUE(elsewhere.requests().empty());
}

TEST(SkinTexture, AStalledServerEndsWithinTheRequestLimit) {
    FakeServer server;
    server.serve_stalled("/stalled", "\x89PNG", 1000);
    const HttpClient client = skin_http_client(std::chrono::milliseconds(300));
    const auto started = std::chrono::steady_clock::now();
    const auto image = obtain_skin_image(server.url("/stalled"), client, "127.0.0.1");
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error().kind(), SkinError::Kind::Network);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST(SkinResponse, Classification) {
    struct Case {
        Result<HttpResponse> answer;
        std::optional<SkinError> error;
    };
    const Case cases[] = {
        {HttpResponse{200, "", R"({"id":"abc","name":"Joueur"})"}, std::nullopt},
        {HttpResponse{204, "", "{}"}, std::nullopt},
        {HttpResponse{429, "", "{}"}, SkinError::too_many_changes()},
        {HttpResponse{403, "", "{}"}, SkinError::refused(403)},
        {HttpResponse{301, "", ""}, SkinError::refused(301)},
        {HttpResponse{500, "", "{}"}, SkinError::refused(500)},
        {HttpResponse{200, "", "<html>"}, SkinError::network("la réponse de Minecraft n'est pas du JSON")},
        {fail(DaredoveError::network(HttpFailure{"Couldn't connect to server"})),
         SkinError::network("Couldn't connect to server")},
    };
    for (const Case& c : cases) {
        const auto checked = check_skin_response(c.answer);
        if (c.error) {
            ASSERT_FALSE(checked);
            EXPECT_EQ(checked.error(), *c.error) << c.error->message();
        } else {
            EXPECT_TRUE(checked && checked->is_object());
        }
    }
    EXPECT_EQ(SkinError::refused(403).message(), "Minecraft a refusé le skin (HTTP 403).");
}

TEST(SkinRequests, UploadIsAMultipartFormWithTheVariantThenTheFile) {
    FakeServer server;
    httplib::Request seen;
    server.on_post(FakeServer::exact("/minecraft/profile/skins"),
                   [&](const httplib::Request& request, httplib::Response& response) {
                       seen = request;
                       response.set_content("{}", "application/json");
                   });
    const Endpoints endpoints = testing::loopback_endpoints(server.base_url());
    const std::string image = png_bytes(80) + std::string("\0\r\n--", 5);
    const std::vector<std::uint8_t> bytes(image.begin(), image.end());

    const auto answer = skin_http_client().send(skin_upload_request(endpoints, "jeton", "slim", bytes));
    ASSERT_TRUE(check_skin_response(answer));

    EXPECT_EQ(seen.get_header_value("Authorization"), "Bearer jeton");
    ASSERT_TRUE(seen.is_multipart_form_data());
    ASSERT_EQ(seen.files.size(), 2u);
    const httplib::MultipartFormData variant = seen.get_file_value("variant");
    EXPECT_EQ(variant.content, "slim");
    EXPECT_EQ(variant.filename, "");
    const httplib::MultipartFormData file = seen.get_file_value("file");
    EXPECT_EQ(file.filename, "skin.png");
    EXPECT_EQ(file.content_type, "image/png");
    EXPECT_EQ(file.content, image);
    const std::string built = *skin_upload_request(endpoints, "jeton", "slim", bytes).body;
    EXPECT_LT(built.find("name=\"variant\""), built.find("name=\"file\""));
}

}  // namespace
}  // namespace daredove
