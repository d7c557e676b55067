// Catalogue documents for the tests, signed with a key pair made for the test.
#pragma once

#include <cstdint>
#include <string>

namespace daredove::testing {

// A small valid catalogue: one mode with a host, one without; one mod with a file, one without.
inline std::string sample_catalogue(std::uint64_t serial = 7, std::string schema = "1",
                                    std::string min_version = "0.3.0") {
    return R"({"schema":)" + schema + R"(,"serial":)" + std::to_string(serial) +
           R"(,"minDaredoveVersion":")" + min_version + R"(",)" +
           R"("minecraft":{"version":"1.21.4"},"fabric":{"loader":"0.16.9"},)" +
           R"("server":{"host":"play.brisel.example"},)" +
           R"("modes":[{"id":"lobby","name":"Lobby","image":"https://img.example/l.png",)" +
           R"("host":"lobby.brisel.example"},{"id":"survie","name":"Survie"}],)" +
           R"("mods":[{"id":"sodium","name":"Sodium","description":"Plus rapide",)" +
           R"("body":"# Sodium","default":true,"hidden":false,"available":true,)" +
           R"("file":{"filename":"sodium.jar","url":"https://cdn.example/sodium.jar",)" +
           R"("sha512":"ab","size":12},"requires":["fabric-api"]},)" +
           R"({"id":"fabric-api","name":"Fabric API","default":true,"hidden":true,)" +
           R"("available":true}]})";
}

}  // namespace daredove::testing
