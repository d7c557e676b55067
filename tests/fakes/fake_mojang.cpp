/*
 * Builds a small, consistent set of game documents and files and puts it on a FakeServer. The
 * constructor fills `blobs` with file bodies and writes their addresses, digests and sizes into
 * the public JSON documents. A test may then edit those documents, and publish() serialises them,
 * links them by digest and registers everything. Nothing is served before publish(), and later
 * edits need another call.
 */
#include "fakes/fake_mojang.hpp"

#include "crypto/digest.hpp"
#include "fakes/loopback_endpoints.hpp"

namespace daredove::testing {

namespace {

constexpr const char* runtime_index_route =
    "/v1/products/java-runtime/2ec0cc96c44e5a76b9c8b7c39df7210883d12871/all.json";

// Repeats the seed and cuts it to size: "old asm" at 90 bytes is thirteen copies, 91 bytes, less
// the last one. The seed must not be empty, or the loop would never end.
std::string content(const std::string& seed, std::size_t size) {
    std::string out;
    out.reserve(size);
    while (out.size() < size) out += seed;
    out.resize(size);
    return out;
}

nlohmann::ordered_json artifact(const FakeMojang::Blob& blob, const std::string& path) {
    return {{"path", path}, {"sha1", blob.sha1}, {"size", blob.size}, {"url", blob.url}};
}

}  // namespace

FakeMojang::FakeMojang(FakeServer& server, std::string minecraft_version,
                       std::string loader_version)
    : minecraft(std::move(minecraft_version)), loader(std::move(loader_version)), server_(server) {
    const auto client = add_blob("/v1/objects/client/client.jar", content("client jar ", 3000));
    const auto log_config =
        add_blob("/v1/objects/log/client-1.12.xml", "<Configuration status=\"WARN\"/>\n");
    const auto lib_a =
        add_blob("/maven/com/example/alpha/1.0/alpha-1.0.jar", content("alpha", 700));
    // The vanilla file names asm 9.3 and the Fabric profile below asm 9.7, so whoever merges the
    // two meets one library in two versions.
    const auto lib_old = add_blob("/maven/org/ow2/asm/asm/9.3/asm-9.3.jar", content("old asm", 90));
    // Its entry below has a single rule, which allows it on Windows alone; other systems should
    // have no reason to fetch it.
    const auto lib_windows = add_blob("/maven/com/example/win/1.0/win-1.0.jar", "windows only");

    // `minecraft` and `component` are copied in here. Changing those members after construction
    // affects what publish() writes around this document, but not the values already inside it.
    vanilla = {
        {"id", minecraft},
        {"mainClass", "net.minecraft.client.main.Main"},
        {"type", "release"},
        {"arguments",
         {{"game", {"--username", "${auth_player_name}"}}, {"jvm", {"-cp", "${classpath}"}}}},
        {"javaVersion", {{"component", component}, {"majorVersion", 21}}},
        {"downloads",
         {{"client", {{"sha1", client.sha1}, {"size", client.size}, {"url", client.url}}}}},
        {"logging",
         {{"client",
           {{"argument", "-Dlog4j.configurationFile=${path}"},
            {"file",
             {{"id", "client-1.12.xml"},
              {"sha1", log_config.sha1},
              {"size", log_config.size},
              {"url", log_config.url}}},
            {"type", "log4j2-xml"}}}}},
        {"libraries",
         {{{"name", "com.example:alpha:1.0"},
           {"downloads", {{"artifact", artifact(lib_a, "com/example/alpha/1.0/alpha-1.0.jar")}}}},
          {{"name", "org.ow2.asm:asm:9.3"},
           {"downloads", {{"artifact", artifact(lib_old, "org/ow2/asm/asm/9.3/asm-9.3.jar")}}}},
          {{"name", "com.example:win:1.0"},
           {"downloads", {{"artifact", artifact(lib_windows, "com/example/win/1.0/win-1.0.jar")}}},
           {"rules", {{{"action", "allow"}, {"os", {{"name", "windows"}}}}}}}}},
    };

    const auto loader_jar = add_blob(
        "/maven/net/fabricmc/fabric-loader/" + loader + "/fabric-loader-" + loader + ".jar",
        content("fabric loader", 1200));
    const auto new_asm = add_blob("/maven/org/ow2/asm/asm/9.7/asm-9.7.jar", content("new asm", 95));
    // The loader has no published digest: it comes from its ".sha1" companion.
    add_blob(
        "/maven/net/fabricmc/fabric-loader/" + loader + "/fabric-loader-" + loader + ".jar.sha1",
        loader_jar.sha1 + "  fabric-loader-" + loader + ".jar\n");
    // Fabric entries give only the repository root; the path follows from the name.
    // "org.ow2.asm:asm:9.7" leads to org/ow2/asm/asm/9.7/asm-9.7.jar, where the blob above was
    // stored.
    const std::string maven = server_.base_url() + "/maven/";
    fabric = {
        {"id", "fabric-loader-" + loader + "-" + minecraft},
        {"inheritsFrom", minecraft},
        {"mainClass", "net.fabricmc.loader.impl.launch.knot.KnotClient"},
        {"libraries",
         {{{"name", "net.fabricmc:fabric-loader:" + loader}, {"url", maven}},
          {{"name", "org.ow2.asm:asm:9.7"},
           {"url", maven},
           {"sha1", new_asm.sha1},
           {"size", new_asm.size}}}},
    };

    asset_index = {{"objects", nlohmann::ordered_json::object()}};
    for (int i = 0; i < 12; ++i) {
        // The number in the seed and the growing size (50 to 457 bytes) make each body, and so
        // each hash, different.
        const std::string body = content("asset " + std::to_string(i) + " ", 50 + 37 * i);
        const std::string hash = sha1_hex(body);
        // Objects are stored by content: a hash starting with "ab" lies at /ab/ followed by the
        // whole hash.
        add_blob("/" + hash.substr(0, 2) + "/" + hash, body);
        asset_index["objects"]["minecraft/sounds/" + std::to_string(i) + ".ogg"] = {
            {"hash", hash}, {"size", body.size()}};
    }
    // Two names, one object.
    asset_index["objects"]["minecraft/lang/copy.json"] =
        asset_index["objects"]["minecraft/sounds/0.ogg"];

    const auto java = add_blob("/runtime/bin/java", "#!/bin/sh\necho java\n");
    const auto jli = add_blob("/runtime/lib/libjli.so", content("elf", 400));
    const auto release = add_blob("/runtime/release", "JAVA_VERSION=\"21.0.3\"\n");
    // Covers three kinds of entry: directories, files with a raw download, and a link. Only
    // bin/java is marked executable. The link has no download; its target, read from bin/, is
    // lib/libjli.so.
    runtime_manifest = {
        {"files",
         {{"bin", {{"type", "directory"}}},
          {"lib", {{"type", "directory"}}},
          {"bin/java",
           {{"type", "file"},
            {"executable", true},
            {"downloads",
             {{"raw", {{"sha1", java.sha1}, {"size", java.size}, {"url", java.url}}}}}}},
          {"lib/libjli.so",
           {{"downloads", {{"raw", {{"sha1", jli.sha1}, {"size", jli.size}, {"url", jli.url}}}}},
            {"type", "file"}}},
          {"release",
           {{"type", "file"},
            {"downloads",
             {{"raw", {{"sha1", release.sha1}, {"size", release.size}, {"url", release.url}}}}}}},
          {"bin/libjli.so", {{"type", "link"}, {"target", "../lib/libjli.so"}}}}},
    };
}

// Only stores the body and works out its address; publish() does the serving. A path used twice
// keeps the later body.
FakeMojang::Blob FakeMojang::add_blob(const std::string& path, std::string body) {
    // Digest and size are taken before the body is moved away on the next line.
    Blob blob{server_.url(path), sha1_hex(body), body.size()};
    blobs[path] = std::move(body);
    return blob;
}

// The order matters: each document carries the digest of the one it points to, so the asset index
// is serialised before the version file, and that before the version manifest. The runtime
// manifest likewise comes before its index.
void FakeMojang::publish() {
    const std::string index_text = asset_index.dump();
    const auto index_blob =
        add_blob("/v1/packages/indexes/" + asset_index_id + ".json", index_text);
    // A missing entry is created, and an existing object gets a fresh digest, size and address
    // while its other keys stay. Anything else, such as a null set by the test, is left as it is.
    if (!vanilla.contains("assetIndex")) {
        vanilla["assetIndex"] = {{"id", asset_index_id},
                                 {"sha1", index_blob.sha1},
                                 {"size", index_blob.size},
                                 {"totalSize", 0},
                                 {"url", index_blob.url}};
    } else if (vanilla["assetIndex"].is_object()) {
        vanilla["assetIndex"]["sha1"] = index_blob.sha1;
        vanilla["assetIndex"]["size"] = index_blob.size;
        vanilla["assetIndex"]["url"] = index_blob.url;
    }
    const auto vanilla_blob =
        add_blob("/v1/packages/versions/" + minecraft + ".json", vanilla.dump(2));
    // The first entry is a decoy with an address for which no blob is added here, so a reader must
    // pick the version by id and not by position.
    const nlohmann::ordered_json manifest = {
        {"latest", {{"release", minecraft}}},
        {"versions",
         {{{"id", "0.0.1"}, {"type", "old"}, {"url", server_.url("/nowhere.json")}, {"sha1", "0"}},
          {{"id", minecraft},
           {"type", "release"},
           {"url", vanilla_blob.url},
           {"sha1", vanilla_blob.sha1},
           {"complianceLevel", 1}}}},
    };
    server_.serve("/mc/game/version_manifest_v2.json", manifest.dump(), "application/json");
    server_.serve("/v2/versions/loader/" + minecraft + "/" + loader + "/profile/json",
                  fabric.dump(), "application/json");

    const auto runtime_blob =
        add_blob("/v1/packages/runtime/manifest.json", runtime_manifest.dump());
    // Without publish_runtime_digest the reference holds just the address, plus whatever the
    // extras add.
    nlohmann::ordered_json reference = {{"url", runtime_blob.url}};
    if (publish_runtime_digest) {
        reference["sha1"] = runtime_blob.sha1;
        reference["size"] = runtime_blob.size;
    }
    // Applied last, so a test's keys win over the real digest and size.
    reference.update(runtime_reference_extra);
    // Starts from the extra keys; the entry for the published platform and component is then set
    // over them.
    nlohmann::ordered_json index = runtime_index_extra;
    index[platform_key][component] = {
        {{"availability", {{"group", 1}, {"progress", 100}}},
         {"manifest", reference},
         {"version", {{"name", "21.0.3"}, {"released", "2024-04-16T00:00:00+00:00"}}}}};
    server_.serve(runtime_index_route, index.dump(), "application/json");

    if (runtime_manifest_served_instead) {
        // Swapped only after the digest was taken, so the index still describes the original
        // manifest while other bytes are served. It has to happen before the loop below.
        blobs["/v1/packages/runtime/manifest.json"] = *runtime_manifest_served_instead;
    }
    // Comes last because publish() itself adds blobs: the asset index, the version file and the
    // runtime manifest.
    for (const auto& [path, body] : blobs) server_.serve(path, body);
}

Endpoints FakeMojang::endpoints() const { return loopback_endpoints(server_.base_url()); }

}  // namespace daredove::testing
