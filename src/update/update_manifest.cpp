/*
 * Picks the installer entry that fits this build out of a published manifest, and converts the
 * manifest's version between JSON and its parsed form. The lookup tries the most specific platform
 * key first, then the shorter one. Failures are told twice: technical words to the log, a French
 * sentence to the caller.
 */
#include "update/update_manifest.hpp"

#include "update/update_texts.hpp"

namespace daredove {

UpdateTarget linux_update_target() {
#if defined(__x86_64__)
    constexpr const char* arch = "x86_64";
#elif defined(__aarch64__)
    constexpr const char* arch = "aarch64";
#else
#error "unsupported architecture"
#endif
    return UpdateTarget{"linux", arch, "setup"};
}

UpdateTarget windows_update_target() { return UpdateTarget{"windows", "x86_64", "nsis"}; }

// The order is the order of preference: linux, x86_64 and setup give "linux-x86_64-setup", then
// "linux-x86_64".
std::vector<std::string> platform_keys(const UpdateTarget& target) {
    const std::string short_key = target.os + "-" + target.arch;
    return {short_key + "-" + target.installer_kind, short_key};
}

namespace {

// The player's sentence, the updater's own words logged.
std::unexpected<std::string> with_updater_words(std::string_view own, std::string french) {
    write_update_line(own);
    return std::unexpected(std::move(french));
}

}  // namespace

std::expected<PlatformEntry, std::string> installer_entry(const UpdateManifest& manifest,
                                                          const UpdateTarget& target) {
    // A present `platforms` object decides alone, even when empty: the top-level `url` and
    // `signature` are read only when it is absent.
    if (!manifest.platforms) {
        if (!manifest.url) {
            return with_updater_words("the `url` field was not set on the updater response",
                                      std::string(kUpdateEntryIncomplete));
        }
        if (!manifest.signature) {
            return with_updater_words("the `signature` field was not set on the updater response",
                                      std::string(kUpdateEntryIncomplete));
        }
        return PlatformEntry{*manifest.url, *manifest.signature};
    }
    const std::vector<std::string> keys = platform_keys(target);
    for (const std::string& key : keys) {
        if (auto found = manifest.platforms->find(key); found != manifest.platforms->end()) {
            return found->second;
        }
    }
    std::string listed = "[";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0) listed += ", ";
        listed += "\"" + keys[i] + "\"";
    }
    listed += "]";
    // The log lists both keys tried, while the player sees only the last and shortest, such as
    // "linux-x86_64".
    return with_updater_words("None of the fallback platforms `" + listed +
                                  "` were found in the response `platforms` object",
                              update_missing_for_system_text(keys.back()));
}

}  // namespace daredove

namespace daredove::json {

bool Codec<ManifestVersion>::read(Reader& reader, ManifestVersion& value) {
    std::string text;
    if (!reader.read_string(text)) return false;
    auto version = parse_release_version(text);
    // Failing here makes the whole manifest unreadable, so later code can count on a valid
    // version; "1.2" is refused for its missing third number.
    if (!version) return reader.fail("invalid semantic version `" + text + "`");
    value.value = std::move(*version);
    return true;
}

void Codec<ManifestVersion>::write(Writer& writer, const ManifestVersion& value) {
    // Writes the canonical text, so a version read as "v0.3.1" comes out as "0.3.1".
    writer.string(value.value.text());
}

}  // namespace daredove::json
