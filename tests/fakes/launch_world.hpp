// Everything a launch reaches, on loopback: the Mojang and Fabric fake (with the runtime's
// "bin/java" chosen by the test: the scripted fake game, or a wrapper around a real JVM), the
// signed catalogue on a content-server fake, mod jars to download, and a temporary home with
// the data-folder layout. Edit the documents, then `publish()`.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "fakes/fake_content_server.hpp"
#include "fakes/fake_mojang.hpp"
#include "fakes/fake_server.hpp"
#include "fakes/temp_dir.hpp"
#include "fakes/test_keys.hpp"
#include "lib/paths.hpp"
#include "net/endpoints.hpp"

namespace daredove::testing {

// The bytes of a file, for serving it (the fake game program, a jar).
std::string file_bytes(const std::filesystem::path& path);

class LaunchWorld {
  public:
    // `java_program`: the bytes installed as the runtime's "bin/java".
    explicit LaunchWorld(std::string java_program);

    // Serves a mod jar; its catalogue "file" entry.
    nlohmann::ordered_json add_mod_file(const std::string& filename, const std::string& bytes);
    // Publishes the Mojang and Fabric documents and the signed catalogue.
    void publish();
    // Signs and serves the catalogue as it is now (again).
    void publish_catalogue();

    Endpoints endpoints() const;

    FakeServer server;
    FakeMojang mojang;
    FakeContentServer content;
    TestKeyPair keys;
    TempDir home;
    Paths paths;
    // Game version 1.21.1, Fabric 0.16.9, main server "play.brisel.example", modes "lobby" (with
    // a host) and "survie" (without), no mods.
    nlohmann::ordered_json catalogue;
};

}  // namespace daredove::testing
