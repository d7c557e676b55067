// A small synthetic game version served by a FakeServer the way Mojang and Fabric serve theirs:
// the version manifest, the vanilla version file, the Fabric profile, libraries (one without a
// published digest, so with a ".sha1" companion), the client jar, the logging configuration,
// the asset index and its objects, and the Java-runtime index with a runtime manifest. The
// documents can be edited before `publish()` puts them on the server.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "fakes/fake_server.hpp"
#include "net/endpoints.hpp"

namespace daredove::testing {

class FakeMojang {
  public:
    struct Blob {
        std::string url;
        std::string sha1;
        std::uint64_t size = 0;
    };

    explicit FakeMojang(FakeServer& server, std::string minecraft = "1.21.1",
                        std::string loader = "0.16.9");

    // Serves `body` at `path`; the answer's address, digest and size.
    Blob add_blob(const std::string& path, std::string body);
    // Registers every document as it is now and every blob.
    void publish();
    Endpoints endpoints() const;

    std::string minecraft;
    std::string loader;
    std::string component = "java-runtime-delta";
    std::string platform_key = "linux";
    std::string asset_index_id = "17";

    nlohmann::ordered_json vanilla;
    nlohmann::ordered_json fabric;
    nlohmann::ordered_json asset_index;
    nlohmann::ordered_json runtime_manifest;
    // Extra keys of the runtime index beside the published platform.
    nlohmann::ordered_json runtime_index_extra = nlohmann::ordered_json::object();
    bool publish_runtime_digest = true;
    // Keys set on the used entry's manifest reference, over the published digest and size.
    nlohmann::ordered_json runtime_reference_extra = nlohmann::ordered_json::object();
    // Served in place of the runtime manifest whose digest the index publishes.
    std::optional<std::string> runtime_manifest_served_instead;

    // What the installation fetches on a first run, by path.
    std::map<std::string, std::string> blobs;

  private:
    FakeServer& server_;
};

}  // namespace daredove::testing
