/*
 * Turns the libraries of two version files into class path entries and matching downloads.
 * resolve_libraries merges both lists by library_key, drops what rules_allow refuses, and asks
 * place for a path and an address. Each path must then pass relative_inside before anything is
 * fetched for it. A library without a digest has one fetched next, so each queued item carries a
 * hash to check against.
 */
#include "game/install/libraries.hpp"

#include <unordered_set>

#include "game/common/safe_paths.hpp"
#include "game/download/fetch_body.hpp"
#include "lib/propagate.hpp"

namespace daredove {

namespace {

// The pieces are views into `text`, so its storage must outlive them. Empty pieces are kept:
// "a::b" gives "a", "" and "b", and an empty text gives one empty piece.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        // On the last piece `end` is npos; the difference is then still at least the remaining
        // length, and substr clamps it to the end of the text.
        pieces.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) return pieces;
        start = end + 1;
    }
}

// Length of the white-space character at the front of `text` (Unicode's White_Space), or 0.
std::size_t white_space_length(std::string_view text) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and the
    // comparisons below would miss them.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (text.empty()) return 0;
    const unsigned char first = byte(0);
    if (first == ' ' || (first >= 0x09 && first <= 0x0D)) return 1;
    if (text.size() >= 2 && first == 0xC2 && (byte(1) == 0x85 || byte(1) == 0xA0)) return 2;
    // What remains takes three bytes in UTF-8; this keeps byte(1) and byte(2) in range.
    if (text.size() < 3) return 0;
    const unsigned second = byte(1);
    const unsigned third = byte(2);
    if (first == 0xE1 && second == 0x9A && third == 0x80) return 3;  // U+1680
    if (first == 0xE2 && second == 0x80 &&
        (third <= 0x8A || third == 0xA8 || third == 0xA9 || third == 0xAF)) {
        return 3;  // U+2000..U+200A, U+2028, U+2029, U+202F
    }
    if (first == 0xE2 && second == 0x81 && third == 0x9F) return 3;  // U+205F
    if (first == 0xE3 && second == 0x80 && third == 0x80) return 3;  // U+3000
    return 0;
}

// relative_path is still unchecked here, and an empty sha1 means the digest has yet to be fetched.
struct Placement {
    std::string relative_path;
    std::string url;
    std::optional<std::string> sha1;
    std::optional<std::uint64_t> size;
};

// A published artifact wins over the library's own url, and then its digest and size count, not
// the library's. With neither source, or a name that gives no path, the result is empty and
// resolve_libraries skips the library.
std::optional<Placement> place(const Library& library) {
    const Artifact* artifact =
        library.downloads && library.downloads->artifact ? &*library.downloads->artifact : nullptr;
    if (artifact) {
        auto path = artifact->path ? artifact->path : maven_path(library.name);
        if (!path) return std::nullopt;
        return Placement{*path, artifact->url, artifact->sha1, artifact->size};
    }
    if (library.url) {
        auto path = maven_path(library.name);
        if (!path) return std::nullopt;
        // Trailing slashes go so that exactly one joins base and path. Only the path is
        // percent-encoded.
        std::string base = *library.url;
        while (!base.empty() && base.back() == '/') base.pop_back();
        return Placement{*path, base + "/" + percent_encode_path(*path), library.sha1,
                         library.size};
    }
    return std::nullopt;
}

}  // namespace

std::string library_key(std::string_view name) {
    const auto pieces = split(name, ':');
    // The third piece, the version, is left out so that two versions of one library share a key:
    // "g:a:1:natives" gives "g:a:natives", and "g:a:2" gives "g:a".
    if (pieces.size() >= 4) {
        return std::string(pieces[0]) + ":" + std::string(pieces[1]) + ":" + std::string(pieces[3]);
    }
    if (pieces.size() >= 2) return std::string(pieces[0]) + ":" + std::string(pieces[1]);
    return std::string(name);
}

std::optional<std::string> maven_path(std::string_view name) {
    std::string extension = "jar";
    // The extension is cut off first, or it would end up in the version or classifier.
    // "org.x:lib:1.2:api@zip" becomes "org/x/lib/1.2/lib-1.2-api.zip"; without "@zip" it would end
    // in ".jar".
    if (const auto at = name.find('@'); at != std::string_view::npos) {
        extension = name.substr(at + 1);
        name = name.substr(0, at);
    }
    const auto pieces = split(name, ':');
    if (pieces.size() != 3 && pieces.size() != 4) return std::nullopt;
    std::string group(pieces[0]);
    for (char& c : group) {
        if (c == '.') c = '/';
    }
    const std::string artifact(pieces[1]);
    const std::string version(pieces[2]);
    std::string file = artifact + "-" + version;
    if (pieces.size() == 4) file += "-" + std::string(pieces[3]);
    file += "." + extension;
    return group + "/" + artifact + "/" + version + "/" + file;
}

std::string first_word(std::string_view text) {
    while (const std::size_t n = white_space_length(text)) text.remove_prefix(n);
    // Stepping by single bytes is enough: a UTF-8 continuation byte cannot begin a white-space
    // character. A blank text gives an empty word.
    std::size_t end = 0;
    while (end < text.size() && white_space_length(text.substr(end)) == 0) ++end;
    return std::string(text.substr(0, end));
}

Result<ResolvedLibraries> resolve_libraries(const VersionJson& vanilla, const VersionJson& fabric,
                                            const std::filesystem::path& libraries_folder,
                                            const BodyFetch& fetch,
                                            const TargetPlatform& platform) {
    // The keys are taken before any rule is evaluated, so a Fabric library that its rules later
    // refuse still displaces the vanilla one.
    std::unordered_set<std::string> fabric_keys;
    for (const auto& library : fabric.libraries) fabric_keys.insert(library_key(library.name));
    // These pointers refer into the two version files, so neither list may change during the loop.
    // Fabric's libraries come first on the class path.
    std::vector<const Library*> merged;
    for (const auto& library : fabric.libraries) merged.push_back(&library);
    for (const auto& library : vanilla.libraries) {
        if (!fabric_keys.contains(library_key(library.name))) merged.push_back(&library);
    }

    // With no feature enabled, a rule that asks for a feature to be true does not match.
    const std::vector<std::string> no_features;
    ResolvedLibraries resolved;
    for (const Library* library : merged) {
        if (!rules_allow(library->rules, no_features, platform)) continue;
        auto placement = place(*library);
        if (!placement) continue;
        auto dest = DAREDOVE_TRY(relative_inside(libraries_folder, placement->relative_path));
        // This must run before the address is moved into the item below.
        if (!placement->sha1) {
            auto body = DAREDOVE_TRY(fetch_body(fetch, placement->url + ".sha1"));
            placement->sha1 = first_word(body);
        }
        resolved.classpath_entries.push_back(dest);
        resolved.items.push_back(DownloadItem{placement->size,
                                              ExpectedHash::sha1(std::move(*placement->sha1)),
                                              std::move(placement->url), dest, false});
    }
    return resolved;
}

}  // namespace daredove
