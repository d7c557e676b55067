// The network's catalogue: the game version, the Fabric loader, the main server, the play
// modes and the catalogue's mods, as published in the signed "manifest.json".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"

namespace daredove {

struct MinecraftTarget {
    std::string version;
};

struct FabricTarget {
    std::string loader;
};

struct ServerTarget {
    std::string host;
};

struct Mode {
    std::string id;
    std::string name;
    std::optional<std::string> image;
    std::optional<std::string> host;  // a mode with its own server can be joined directly
};

struct ModFile {
    std::string filename;
    std::string url;
    std::string sha512;  // lower-case hexadecimal
    std::uint64_t size = 0;
};

struct Mod {
    std::string id;
    std::string name;
    std::optional<std::string> icon;
    std::optional<std::string> version;
    std::optional<std::string> description;
    std::optional<std::string> body;  // Markdown for the mod's page; not in the catalogue answer
    std::optional<std::string> category;
    bool default_on = false;  // "default"
    bool hidden = false;
    bool available = false;
    std::optional<ModFile> file;
    std::vector<std::string> requires_mods;  // "requires"
};

struct Manifest {
    std::uint32_t schema = 0;
    std::uint64_t serial = 0;
    std::string min_daredove_version;  // "minDaredoveVersion"
    MinecraftTarget minecraft;
    FabricTarget fabric;
    ServerTarget server;
    std::vector<Mode> modes;
    std::vector<Mod> mods;
};

// The JSON forms. Reading follows the catalogue's rules (object or array form, strict types);
// writing gives the catalogue answer of the page: absent values as null, a mode's absent host
// left out, no mod body.
constexpr auto json_record(json::Of<MinecraftTarget>) {
    return json::record("MinecraftTarget", json::required("version", &MinecraftTarget::version));
}

constexpr auto json_record(json::Of<FabricTarget>) {
    return json::record("FabricTarget", json::required("loader", &FabricTarget::loader));
}

constexpr auto json_record(json::Of<ServerTarget>) {
    return json::record("ServerTarget", json::required("host", &ServerTarget::host));
}

constexpr auto json_record(json::Of<Mode>) {
    return json::record("Mode", json::required("id", &Mode::id),
                        json::required("name", &Mode::name), json::optional("image", &Mode::image),
                        json::defaulted("host", &Mode::host).omitted_when_none());
}

constexpr auto json_record(json::Of<ModFile>) {
    return json::record("ModFile", json::required("filename", &ModFile::filename),
                        json::required("url", &ModFile::url),
                        json::required("sha512", &ModFile::sha512),
                        json::required("size", &ModFile::size));
}

// In the array form `icon`, `version`, `body` and `requires` may be left off at the end;
// `description` and `category` must stand in their places (null allowed).
constexpr auto json_record(json::Of<Mod>) {
    return json::record(
        "Mod", json::required("id", &Mod::id), json::required("name", &Mod::name),
        json::defaulted("icon", &Mod::icon), json::defaulted("version", &Mod::version),
        json::optional("description", &Mod::description),
        json::defaulted("body", &Mod::body).never_written(),
        json::optional("category", &Mod::category), json::required("default", &Mod::default_on),
        json::required("hidden", &Mod::hidden), json::required("available", &Mod::available),
        json::optional("file", &Mod::file), json::defaulted("requires", &Mod::requires_mods));
}

constexpr auto json_record(json::Of<Manifest>) {
    return json::record(
        "Manifest", json::required("schema", &Manifest::schema),
        json::required("serial", &Manifest::serial),
        json::required("minDaredoveVersion", &Manifest::min_daredove_version),
        json::required("minecraft", &Manifest::minecraft),
        json::required("fabric", &Manifest::fabric), json::required("server", &Manifest::server),
        json::required("modes", &Manifest::modes), json::required("mods", &Manifest::mods));
}

}  // namespace daredove
