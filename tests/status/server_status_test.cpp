#include "status/server_status.hpp"

#include <gtest/gtest.h>

#include "fakes/fake_minecraft.hpp"

namespace daredove {
namespace {

using testing::FakeMinecraft;
using namespace std::chrono_literals;

using Then = FakeMinecraft::Then;

// Short deadline; no SRV stage is reached for IP addresses, so no name server is needed.
StatusSettings quick(std::chrono::milliseconds deadline = 1500ms) {
    return {deadline, DnsSettings{"127.0.0.1:9"}};
}

ServerStatus ask(const FakeMinecraft& server, std::chrono::milliseconds deadline = 1500ms) {
    return server_status("127.0.0.1:" + std::to_string(server.port()), quick(deadline));
}

const ServerStatus offline{};

TEST(ServerStatus, SendsTheExactHandshakeAndStatusRequest) {
    FakeMinecraft server(FakeMinecraft::status_reply(R"({"players":{"online":3,"max":20}})"));
    const ServerStatus status = ask(server);
    EXPECT_EQ(status, (ServerStatus{true, 3, 20, std::nullopt}));
    EXPECT_EQ(write_server_status(status), R"({"online":true,"players":3,"max":20,"favicon":null})");
    EXPECT_EQ(write_server_status(offline),
              R"({"online":false,"players":null,"max":null,"favicon":null})");

    // Length, id 0, protocol -1, the host, the port big-endian, next state 1; then 01 00.
    const auto port = static_cast<std::uint16_t>(server.port());
    const std::string expected = std::string("\x13\x00\xFF\xFF\xFF\xFF\x0F\x09", 8) + "127.0.0.1" +
                                 static_cast<char>(port >> 8) + static_cast<char>(port & 0xFF) +
                                 std::string("\x01\x01\x00", 3);
    ASSERT_EQ(server.received().size(), 1u);
    EXPECT_EQ(server.received()[0], expected);
}

TEST(ServerStatus, AnIpv6AddressTravelsWithoutItsBrackets) {
    FakeMinecraft server(FakeMinecraft::status_reply("{}"), Then::Reply, "::1");
    const ServerStatus status =
        server_status("[::1]:" + std::to_string(server.port()), quick());
    EXPECT_EQ(status, (ServerStatus{true, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(server.received().at(0).substr(7, 4), std::string("\x03::1", 4));
}

TEST(ServerStatus, PicksOnlyDigitCountsAndPngFavicons) {
    struct Case {
        const char* json;
        ServerStatus expected;
    };
    const std::string png = "data:image/png;base64,iVBORw0KGgo=";
    const Case cases[] = {
        {R"({"players":{"online":3.0,"max":20}})", {true, std::nullopt, 20, std::nullopt}},
        {R"({"players":{"online":-1,"max":"20"}})", {true, std::nullopt, std::nullopt, std::nullopt}},
        {R"({"players":{"online":18446744073709551615,"max":18446744073709551616}})",
         {true, 18446744073709551615ull, std::nullopt, std::nullopt}},
        {R"({"players":{"online":1e2}})", {true, std::nullopt, std::nullopt, std::nullopt}},
        {R"([1,2,3])", {true, std::nullopt, std::nullopt, std::nullopt}},
        {R"("texte")", {true, std::nullopt, std::nullopt, std::nullopt}},
        {R"({"favicon":"data:image/jpeg;base64,AAAA"})", {true, std::nullopt, std::nullopt, std::nullopt}},
        {R"({"favicon":"data:image/png;base64,"})",
         {true, std::nullopt, std::nullopt, "data:image/png;base64,"}},
        {R"({"favicon":"DATA:image/png;base64,AA"})", {true, std::nullopt, std::nullopt, std::nullopt}},
        {R"({"version":{"name":"1.21"},"description":{"text":"x"},"favicon":"data:image/png;base64,iVBORw0KGgo=","players":{"sample":[],"max":5,"online":0}})",
         {true, 0, 5, png}},
    };
    for (const Case& c : cases) {
        FakeMinecraft server(FakeMinecraft::status_reply(c.json));
        EXPECT_EQ(ask(server), c.expected) << c.json;
    }
}

TEST(ServerStatus, ABadReplyIsOffline) {
    const std::string one_mib_of_text = "\"" + std::string(1'048'574, 'a') + "\"";
    struct Case {
        const char* why;
        std::string reply;
        ServerStatus expected;
    };
    const ServerStatus online_empty{true, std::nullopt, std::nullopt, std::nullopt};
    // The longest VarInt has five bytes, however small its value. Each six-byte one below is
    // followed by a rest that reads as a valid reply both after its sixth byte and after its
    // fifth: a reader that takes the sixth byte and one that stops at the fifth without refusing
    // both find the server online.
    const std::string five_byte_two("\x82\x80\x80\x80\x00", 5);
    const std::string five_byte_three("\x83\x80\x80\x80\x00", 5);
    // After the sixth byte: id 3, JSON length 32, "{}" and 30 spaces; after the fifth: id 0,
    // JSON length 3, " {}".
    const std::string six_byte_packet_length =
        std::string("\x82\x80\x80\x80\x80\x00\x03", 7) + " {}" + std::string(30, ' ');
    // The JSON is "{} " after the sixth byte, " {}" after the fifth.
    const std::string six_byte_json_length =
        std::string("\x0A\x00\x83\x80\x80\x80\x80", 7) + " {} ";
    const Case cases[] = {
        {"a JSON text of exactly 1 MiB", FakeMinecraft::status_reply(one_mib_of_text), online_empty},
        {"a packet id other than 0", FakeMinecraft::status_reply("{}", 7), online_empty},
        {"1 MiB and one byte", "\x05\x00" + FakeMinecraft::varint(1'048'577), offline},
        {"a negative length", "\x05\x00" + FakeMinecraft::varint(0xFFFFFFFFu), offline},
        {"a length of 0", FakeMinecraft::status_reply(""), offline},
        {"a VarInt of six bytes", std::string("\x80\x80\x80\x80\x80\x01", 6), offline},
        {"a packet length of five bytes", five_byte_two + std::string("\x00\x02{}", 4), online_empty},
        {"a packet length of six bytes", six_byte_packet_length, offline},
        {"a JSON length of five bytes", std::string("\x09\x00", 2) + five_byte_three + "{} ",
         online_empty},
        {"a JSON length of six bytes", six_byte_json_length, offline},
        {"a text shorter than announced", "\x10\x00\x0E{\"players\":", offline},
        {"no JSON", FakeMinecraft::status_reply("{oops}"), offline},
        {"text after the JSON", FakeMinecraft::status_reply("{} x"), offline},
        {"a truncated VarInt", "\x80", offline},
    };
    for (const Case& c : cases) {
        FakeMinecraft server(c.reply);
        EXPECT_EQ(ask(server), c.expected) << c.why;
    }
}

TEST(ServerStatus, AClosedOrSilentServerIsOfflineInTime) {
    FakeMinecraft closing("", Then::CloseAtOnce);
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(ask(closing, 3s), offline);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);

    FakeMinecraft silent("", Then::Silence);
    started = std::chrono::steady_clock::now();
    EXPECT_EQ(ask(silent, 300ms), offline);
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, 300ms);
    EXPECT_LT(waited, 2s);

    EXPECT_EQ(server_status("127.0.0.1:0", quick()), offline);  // port 0 cannot be reached

    // The deadline also bounds the name lookups: a name server that never answers and a name
    // that resolves nowhere.
    started = std::chrono::steady_clock::now();
    EXPECT_EQ(server_status("mc.invalid", quick(300ms)), offline);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1500ms);
}

}  // namespace
}  // namespace daredove
