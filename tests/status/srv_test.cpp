/*
 * Runs server_status and lookup_srv_target against local fakes: a dnsmasq with chosen SRV records,
 * a name server that stays silent, and a Minecraft status server. The settings carry the fake name
 * server's address, so lookups go there; the ping then goes to the record's target or, without
 * one, to the host itself. Which way it took shows in the status, in the bytes the fake server
 * received and in dnsmasq's query log.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>

#include "fakes/black_hole.hpp"
#include "fakes/fake_minecraft.hpp"
#include "fakes/private_network.hpp"
#include "status/server_status.hpp"
#include "status/srv_lookup.hpp"

namespace daredove {
namespace {

using testing::Dnsmasq;
using testing::FakeMinecraft;
using testing::SilentNameServer;
using namespace std::chrono_literals;

Deadline in(std::chrono::milliseconds time) { return std::chrono::steady_clock::now() + time; }

// Pings "localhost" (the default port, so with the SRV stage) under the full deadline, asking
// the name server made of `dns_arguments`, with a status server at 127.0.0.1:25565 of a network
// of its own: "" when it answers online.
template <class NameServer, class... Arguments>
std::string ping_localhost_at_the_default_port(const Arguments&... dns_arguments) {
    return testing::in_private_network([&]() -> std::string {
        NameServer dns(dns_arguments...);
        FakeMinecraft server(FakeMinecraft::status_reply(R"({"players":{"online":4,"max":9}})"),
                             FakeMinecraft::Then::Reply, "127.0.0.1", 25565);
        StatusSettings settings;
        // The deadline keeps its default, so a lookup that used it all up would leave nothing for
        // the ping and show as "hors ligne".
        settings.dns.servers = dns.server();
        const ServerStatus status = server_status("localhost", settings);
        if (status != ServerStatus{true, 4, 9, std::nullopt}) return "hors ligne";
        if (server.received().size() != 1) return "pas une seule connexion";
        return "";
    });
}

TEST(SrvLookup, ANameWithoutARecordIsPingedAtTheDefaultPortOnItsOwnAddress) {
    const std::vector<std::string> records{"_minecraft._tcp.other.test,127.0.0.1,1"};
    EXPECT_EQ(ping_localhost_at_the_default_port<Dnsmasq>(records), "");
}

TEST(SrvLookup, ANameServerThatNeverAnswersLeavesThePingItsTurn) {
    EXPECT_EQ(ping_localhost_at_the_default_port<SilentNameServer>(), "");
}

TEST(SrvLookup, AnAddressLiteralIsPingedWithoutAnyLookup) {
    SilentNameServer dns;
    FakeMinecraft server(FakeMinecraft::status_reply(R"({"players":{"online":2,"max":5}})"));
    StatusSettings settings;
    settings.dns.servers = dns.server();
    const std::string port = std::to_string(server.port());
    // Only the first host has the fake server behind it; the two on port 1 must come back offline
    // just as quickly.
    const std::vector<std::string> hosts{"127.0.0.1:" + port, "[::1]:1", "127.0.0.1:1"};
    for (const std::string& host : hosts) {
        const auto start = std::chrono::steady_clock::now();
        const ServerStatus status = server_status(host, settings);
        // A lookup would wait on the silent name server for seconds.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms) << host;
        EXPECT_EQ(status.online, host.ends_with(":" + port)) << host;
    }
}

TEST(DnsmasqFixture, ThrowsWithDnsmasqsOwnErrorWhenItCannotStart) {
    try {
        // dnsmasq refuses a port that is not a number, so the constructor has to throw; reaching
        // FAIL means that it returned.
        Dnsmasq dns({"_minecraft._tcp.bad.test,a.test,not-a-port"});
        FAIL() << "dnsmasq started on a record it refuses";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("invalid port number"), std::string::npos)
            << error.what();
    }
}

TEST(SrvLookup, TakesTheLowestPriorityThenTheEarliestRecord) {
    // dnsmasq answers in reverse order: c (10), a (5, weight 1), b (5, weight 90).
    Dnsmasq dns({"_minecraft._tcp.order.test,b.test.,1002,5,90",
                 "_minecraft._tcp.order.test,a.test.,1001,5,1",
                 "_minecraft._tcp.order.test,c.test,1003,10",
                 "_minecraft._tcp.dot.test,."});
    const DnsSettings settings{dns.server()};
    // Priority 5 beats 10, which rules out c.test. Weight plays no part between the other two:
    // a.test (weight 1) wins over b.test (weight 90) because it comes first in the answer.
    EXPECT_EQ(lookup_srv_target("order.test", settings, in(30s)), (ServerAddress{"a.test", 1001}));
    // A target of "." is a record that was found, so the result holds a value with an empty host,
    // unlike missing.test, which gives no value.
    EXPECT_EQ(lookup_srv_target("dot.test", settings, in(30s))->host, "");
    EXPECT_EQ(lookup_srv_target("missing.test", settings, in(30s)), std::nullopt);
    EXPECT_EQ(lookup_srv_target("order.test.", settings, in(30s)), std::nullopt);  // empty label
    EXPECT_EQ(lookup_srv_target("order.test", DnsSettings{"not a server"}, in(30s)), std::nullopt);
}

TEST(SrvLookup, TheConnectionFollowsTheRecordWhileTheHandshakeNamesTheRequest) {
    FakeMinecraft server(FakeMinecraft::status_reply(R"({"players":{"online":1,"max":2}})"));
    // The fake server has to exist first, since its port goes into the record.
    Dnsmasq dns({"_minecraft._tcp.mc.test,127.0.0.1," + std::to_string(server.port()),
                 "_minecraft._tcp.dot.test,."});
    const StatusSettings settings{30s, DnsSettings{dns.server()}};

    EXPECT_EQ(server_status("mc.test", settings), (ServerStatus{true, 1, 2, std::nullopt}));
    // Writing the default port out changes nothing: the record is still followed.
    EXPECT_EQ(server_status("mc.test:25565", settings).online, true);
    ASSERT_EQ(server.received().size(), 2u);
    // 0x11 counts the 17 bytes after it: packet id 0, protocol version -1 as a five-byte VarInt,
    // the name's length 7, "mc.test", the port 0x63DD = 25565 and next state 1 for status. The
    // last two bytes are the status request. The name and port are those asked for, not the
    // record's target. The explicit lengths 8 and 5 keep the NUL bytes.
    const std::string handshake =
        std::string("\x11\x00\xFF\xFF\xFF\xFF\x0F\x07", 8) + "mc.test" + std::string("\x63\xDD\x01\x01\x00", 5);
    EXPECT_EQ(server.received()[0], handshake);

    EXPECT_FALSE(server_status("dot.test", settings).online);  // an empty target host
}

TEST(SrvLookup, AnIpAddressOrAnotherPortAsksNoRecord) {
    FakeMinecraft server(FakeMinecraft::status_reply("{}"));
    Dnsmasq dns({"_minecraft._tcp.mc.test,127.0.0.1," + std::to_string(server.port())});
    const StatusSettings settings{30s, DnsSettings{dns.server()}};
    const std::string port = std::to_string(server.port());

    EXPECT_TRUE(server_status("127.0.0.1:" + port, settings).online);
    EXPECT_TRUE(server_status("localhost:" + port, settings).online);
    // Both fall to port 25565 on the loopback address, where nothing may be listening. Had the
    // record been used, they would be online.
    EXPECT_FALSE(server_status("127.0.0.1", settings).online);
    EXPECT_FALSE(server_status("[::1]", settings).online);
    EXPECT_TRUE(server_status("mc.test", settings).online);  // asked, so the log is written up to here

    // The log can lag behind the answer, so this waits up to 6000 x 10 ms = 60 s for the last
    // query. Once it shows, the absence of the earlier names means that they were not asked.
    for (int tries = 0; tries < 6000 && !dns.was_queried("_minecraft._tcp.mc.test"); ++tries) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(dns.was_queried("_minecraft._tcp.mc.test"));
    EXPECT_FALSE(dns.was_queried("_minecraft._tcp.localhost"));
    EXPECT_FALSE(dns.was_queried("_minecraft._tcp.127.0.0.1"));
    EXPECT_FALSE(dns.was_queried("_minecraft._tcp.::1"));
}

}  // namespace
}  // namespace daredove
