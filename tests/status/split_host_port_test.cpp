/*
 * Feeds split_host_port and is_ip_address typed strings and compares what comes back. The first
 * must find a host and a port in whatever was written; the second must accept bare IPv4 and IPv6
 * literals and refuse names and near misses.
 */
#include <gtest/gtest.h>

#include "status/server_address.hpp"

namespace daredove {
namespace {

TEST(SplitHostPort, ReadsEveryFormAPlayerWrites) {
    struct Case {
        const char* text;
        const char* host;
        std::uint16_t port;
    };
    const Case cases[] = {
        {"  play.brisel.fr \t", "play.brisel.fr", 25565},
        {"\xC2\xA0play.brisel.fr\xE2\x80\x83", "play.brisel.fr", 25565},  // Unicode spaces
        {"play.brisel.fr:25570", "play.brisel.fr", 25570},
        {"[::1]:565", "::1", 565},
        {"[::1]", "::1", 25565},
        {"[::1]x", "::1", 25565},
        {"[::1]x:99", "::1", 25565},
        {"[::1", "::1", 25565},
        {"::1", "::1", 25565},
        {"2001:db8::1", "2001:db8::1", 25565},
        {"name:", "name", 25565},
        {"name:abc", "name", 25565},
        {"name:-1", "name", 25565},
        {"name:65536", "name", 25565},
        {"name:+565", "name", 565},
        {"name:+", "name", 25565},
        {"name:++5", "name", 25565},
        {"name:0", "name", 0},
        {"name:65535", "name", 65535},
        {"name: 25", "name", 25565},
        {"na me :25", "na me ", 25},
        {"a:b:c", "a:b:c", 25565},
        {"1.2.3.4:80", "1.2.3.4", 80},
        {"Play.Brisel.FR", "Play.Brisel.FR", 25565},
        {"", "", 25565},
    };
    for (const Case& c : cases) {
        // A port that cannot be read costs only the port: "name:65536" still gives "name" with
        // 25565. Several colons without brackets make the whole text a host, so "a:b:c" stays
        // uncut.
        EXPECT_EQ(split_host_port(c.text), (ServerAddress{c.host, c.port})) << '"' << c.text << '"';
    }
}

TEST(SplitHostPort, KnowsIpAddressesFromNames) {
    for (const char* ip : {"1.2.3.4", "255.255.255.255", "::1", "2001:db8::8:800:200c:417a",
                           "::ffff:1.2.3.4"}) {
        EXPECT_TRUE(is_ip_address(ip)) << ip;
    }
    for (const char* name : {"1.2.3.256", "1.2.3", "1.2.3.4.5", "[::1]", "localhost", "",
                             " 1.2.3.4", "1.2.3.4x"}) {
        EXPECT_FALSE(is_ip_address(name)) << name;
    }
    EXPECT_FALSE(is_ip_address(std::string("1.2.3.4\0x", 9)));
}

}  // namespace
}  // namespace daredove
