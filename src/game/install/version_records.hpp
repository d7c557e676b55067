// How the version-file records are read: their keys, and the codecs of the values that are not
// plain records (rule actions, untagged arguments, one-or-many values).
#pragma once

#include "game/install/asset_index.hpp"
#include "game/install/version_json.hpp"
#include "json/record.hpp"

namespace daredove {

// An absent key leaves its member empty, which os_matches takes as no condition.
constexpr auto json_record(json::Of<OsRule>) {
    return json::record("OsRule", json::optional("name", &OsRule::name),
                        json::optional("arch", &OsRule::arch));
}

// Only the action must be given. Without "os" and "features" a rule matches on any platform and
// with any features, which is how a general rule is written before its exceptions.
constexpr auto json_record(json::Of<Rule>) {
    return json::record("Rule", json::required("action", &Rule::action),
                        json::optional("os", &Rule::os),
                        json::defaulted("features", &Rule::features));
}

// Both keys are required, so an object lacking either does not read as a conditional, and
// Codec<Argument> turns that into its own message.
constexpr auto json_record(json::Of<Conditional>) {
    return json::record("Conditional", json::required("rules", &Conditional::rules),
                        json::required("value", &Conditional::value));
}

// A missing list reads as an empty one, so callers can walk both without a check.
constexpr auto json_record(json::Of<Arguments>) {
    return json::record("Arguments", json::defaulted("game", &Arguments::game),
                        json::defaulted("jvm", &Arguments::jvm));
}

// Only the address is required. For a library, place derives a missing path from the name and
// resolve_libraries fetches a missing digest.
constexpr auto json_record(json::Of<Artifact>) {
    return json::record(
        "Artifact", json::optional("path", &Artifact::path), json::required("url", &Artifact::url),
        json::optional("sha1", &Artifact::sha1), json::optional("size", &Artifact::size));
}

// Without an artifact, place turns to the library's own url.
constexpr auto json_record(json::Of<LibraryDownloads>) {
    return json::record("LibraryDownloads",
                        json::optional("artifact", &LibraryDownloads::artifact));
}

// The name is required because library_key and maven_path work from it. The url, sha1 and size at
// this level count only when there is no downloaded artifact. Missing rules become an empty list,
// which rules_allow accepts.
constexpr auto json_record(json::Of<Library>) {
    return json::record(
        "Library", json::required("name", &Library::name),
        json::optional("downloads", &Library::downloads), json::optional("url", &Library::url),
        json::optional("sha1", &Library::sha1), json::optional("size", &Library::size),
        json::defaulted("rules", &Library::rules));
}

// Unlike Artifact, this demands digest and size as well.
constexpr auto json_record(json::Of<AssetIndexRef>) {
    return json::record("AssetIndexRef", json::required("id", &AssetIndexRef::id),
                        json::required("url", &AssetIndexRef::url),
                        json::required("sha1", &AssetIndexRef::sha1),
                        json::required("size", &AssetIndexRef::size));
}

// The client shares the Artifact record, so its digest and size may be absent even when
// "downloads" is present.
constexpr auto json_record(json::Of<VersionDownloads>) {
    return json::record("VersionDownloads", json::required("client", &VersionDownloads::client));
}

constexpr auto json_record(json::Of<JavaVersion>) {
    return json::record("JavaVersion", json::required("component", &JavaVersion::component));
}

// All four are required, so a logging file without a digest makes the version file unreadable,
// although "logging" itself may be left out.
constexpr auto json_record(json::Of<LoggingFile>) {
    return json::record("LoggingFile", json::required("id", &LoggingFile::id),
                        json::required("url", &LoggingFile::url),
                        json::required("sha1", &LoggingFile::sha1),
                        json::required("size", &LoggingFile::size));
}

constexpr auto json_record(json::Of<LoggingClient>) {
    return json::record("LoggingClient", json::required("argument", &LoggingClient::argument),
                        json::required("file", &LoggingClient::file));
}

// An empty "logging" object is accepted and leaves `client` empty, so both levels need a check
// before use.
constexpr auto json_record(json::Of<Logging>) {
    return json::record("Logging", json::optional("client", &Logging::client));
}

// Only the id is required, which lets full game versions and the shorter Fabric profiles share one
// record. Code that needs an optional part must test for it. The keys are the camel-case ones of
// the files, not the member names.
constexpr auto json_record(json::Of<VersionJson>) {
    return json::record("VersionJson", json::required("id", &VersionJson::id),
                        json::optional("mainClass", &VersionJson::main_class),
                        json::defaulted("arguments", &VersionJson::arguments),
                        json::defaulted("libraries", &VersionJson::libraries),
                        json::optional("assetIndex", &VersionJson::asset_index),
                        json::optional("downloads", &VersionJson::downloads),
                        json::optional("javaVersion", &VersionJson::java_version),
                        json::optional("logging", &VersionJson::logging),
                        json::optional("type", &VersionJson::type));
}

constexpr auto json_record(json::Of<ManifestEntry>) {
    return json::record("ManifestEntry", json::required("id", &ManifestEntry::id),
                        json::required("url", &ManifestEntry::url),
                        json::required("sha1", &ManifestEntry::sha1));
}

// A body without "versions" fails to read instead of passing for an empty manifest.
constexpr auto json_record(json::Of<VersionManifest>) {
    return json::record("VersionManifest", json::required("versions", &VersionManifest::versions));
}

constexpr auto json_record(json::Of<AssetObject>) {
    return json::record("AssetObject", json::required("hash", &AssetObject::hash),
                        json::required("size", &AssetObject::size));
}

// The "objects" key must be present; its entries each need a hash and a size.
constexpr auto json_record(json::Of<AssetIndex>) {
    return json::record("AssetIndex", json::required("objects", &AssetIndex::objects));
}

}  // namespace daredove

namespace daredove::json {

// The specialisations must be declared before code reads these types, since C++ does not allow one
// after the general template has been instantiated for the same type.
template <>
struct Codec<RuleAction> {
    static bool read(Reader& reader, RuleAction& value);
    static void write(Writer& writer, RuleAction value);
};

// A string, or a list of strings.
template <>
struct Codec<OneOrMany> {
    static bool read(Reader& reader, OneOrMany& value);
    // The alternative held decides the form written, so a list of one string stays a list.
    static void write(Writer& writer, const OneOrMany& value);
};

// A plain string or a conditional object; any other element fails with one message, whatever
// its inner fault.
template <>
struct Codec<Argument> {
    // On success the reader has moved past the element, whichever form it had.
    static bool read(Reader& reader, Argument& value);
    static void write(Writer& writer, const Argument& value);
};

}  // namespace daredove::json
