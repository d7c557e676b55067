/*
 * Builds the Java command line as a list with one string per argument. build_launch_arguments
 * settles the main class first, then makes one placeholder table from the launch inputs and runs
 * the argument groups through it, except the logging argument. The order of the groups matters:
 * Java reads its own options up to the main class name and hands everything after that name to the
 * game. The table holds the access token in clear, and the finished list may too, so neither
 * belongs in a log.
 */
#include "game/launch/launch_arguments.hpp"

#include <algorithm>

#include "game/common/safe_paths.hpp"
#include "game/manifest/version_gate.hpp"
#include "lib/utf8.hpp"
#include "platform/memory.hpp"

namespace daredove {

namespace {

std::string path_text(const std::filesystem::path& path) { return utf8_lossy(path.string()); }

// A uuid of 36 characters in the usual 8-4-4-4-12 form becomes 32 digits; one without hyphens
// passes unchanged.
std::string without_hyphens(std::string_view uuid) {
    std::string out;
    std::copy_if(uuid.begin(), uuid.end(), std::back_inserter(out), [](char c) { return c != '-'; });
    return out;
}

// Keeps the order of the installed entries, because Java takes a class from the first entry that
// has it. Entries a and b give "a:b" with ':', and an empty list gives an empty string.
std::string joined_classpath(const InstalledVersion& installed, char separator) {
    std::string out;
    bool first = true;
    for (const std::filesystem::path& entry : installed.classpath_entries) {
        if (!first) out += separator;
        out += path_text(entry);
        first = false;
    }
    return out;
}

void append(std::vector<std::string>& out, std::vector<std::string> more) {
    std::move(more.begin(), more.end(), std::back_inserter(out));
}

// The arguments with their placeholders filled in, each from its own original text.
std::vector<std::string> filled(std::vector<std::string> args, const Placeholders& placeholders) {
    // One argument stays one argument, even when the value filled in holds spaces or is empty.
    for (std::string& arg : args) arg = substitute_placeholders(arg, placeholders);
    return args;
}

}  // namespace

std::string substitute_placeholders(std::string_view text, const Placeholders& placeholders) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (true) {
        const std::size_t open = text.find("${", at);
        if (open == std::string_view::npos) break;
        out.append(text.substr(at, open - at));
        const std::size_t close = text.find('}', open + 2);
        const std::string_view name =
            close == std::string_view::npos ? std::string_view() : text.substr(open + 2, close - open - 2);
        const auto found = std::find_if(placeholders.begin(), placeholders.end(),
                                        [&](const auto& row) { return row.first == name; });
        // The missing brace is tested apart from the lookup: the name is then empty, and if a row
        // had an empty name, close + 1 would wrap to 0 and the scan would start over.
        if (close == std::string_view::npos || found == placeholders.end()) {
            // Only these two characters are copied before the search resumes, so a known name
            // inside an unknown one is still found: "${a${classpath}" first yields the name
            // "a${classpath", which is unknown, then "classpath".
            out.append("${");
            at = open + 2;
            continue;
        }
        out.append(found->second);
        at = close + 1;
    }
    out.append(text.substr(at));
    return out;
}

std::vector<std::string> collect_arguments(std::span<const Argument> arguments,
                                           const TargetPlatform& platform) {
    const std::vector<std::string> features(std::begin(launch_features), std::end(launch_features));
    std::vector<std::string> out;
    for (const Argument& argument : arguments) append(out, argument_values(argument, features, platform));
    return out;
}

char classpath_separator(const TargetPlatform& platform) {
    return platform.os_name == "windows" ? ';' : ':';
}

Result<std::filesystem::path> launch_folder_named(const std::filesystem::path& folder,
                                                  std::string_view name) {
    // The cast matters where char is signed: the bytes of "é" (0xC3 0xA9) would be negative, thus
    // below 0x20, and the name would be refused.
    if (std::any_of(name.begin(), name.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
        return fail(unsafe_name(name));
    }
    return child_named(folder, name);
}

Placeholders launch_placeholders(const LaunchArgumentInputs& in) {
    const VersionJson& vanilla = in.installed.vanilla;
    return {
        {"auth_player_name", in.player.name},
        {"auth_uuid", without_hyphens(in.player.uuid)},
        {"auth_access_token", in.player.access_token},
        {"auth_xuid", ""},
        {"clientid", ""},
        {"version_name", in.installed.fabric.id},
        {"version_type", vanilla.type.value_or("release")},
        {"game_directory", path_text(in.paths.game)},
        {"assets_root", path_text(in.paths.assets)},
        {"assets_index_name", vanilla.asset_index ? vanilla.asset_index->id : ""},
        {"natives_directory", path_text(in.natives_folder)},
        {"classpath", joined_classpath(in.installed, classpath_separator(in.platform))},
        {"daredove_name", std::string(daredove_launcher_name)},
        {"daredove_version", std::string(daredove_version)},
        {"quickPlayMultiplayer", in.target_address},
        {"quickPlayPath", path_text(in.paths.quick_play_file)},
    };
}

// The lookup takes the first match, so these rows, added at the end, cannot override an earlier
// row of the same name.
Placeholders with_version_file_names(Placeholders table) {
    table.emplace_back("launcher_name", daredove_launcher_name);
    table.emplace_back("launcher_version", daredove_version);
    table.emplace_back("user_type", "msa");
    return table;
}

Result<std::vector<std::string>> build_launch_arguments(const LaunchArgumentInputs& in) {
    const VersionJson& vanilla = in.installed.vanilla;
    const VersionJson& fabric = in.installed.fabric;
    // A main class in the fabric file replaces the vanilla one, whereas the argument lists of both
    // files are kept, vanilla first.
    const std::optional<std::string>& main_class =
        fabric.main_class ? fabric.main_class : vanilla.main_class;
    if (!main_class) return fail(DaredoveError::invalid_version("classe principale absente"));

    const Placeholders placeholders = with_version_file_names(launch_placeholders(in));
    const std::uint64_t heap = in.request.memory_mib.value_or(auto_memory_mib(in.total_memory_mib));
    // A heap of 4096 gives "-Xmx4096M". The player's options follow it, and since HotSpot uses the
    // last -Xmx it reads, one typed there overrides this one.
    std::vector<std::string> args = filled({"-Xmx" + std::to_string(heap) + "M"}, placeholders);
    append(args, filled(in.request.java_args, placeholders));
    // Already filled in by the installation with the configuration's path: a folder name that
    // looks like a placeholder must stay as it is.
    if (in.installed.logging_argument) args.push_back(*in.installed.logging_argument);
    append(args, filled(collect_arguments(vanilla.arguments.jvm, in.platform), placeholders));
    append(args, filled(collect_arguments(fabric.arguments.jvm, in.platform), placeholders));
    args.push_back(substitute_placeholders(*main_class, placeholders));
    append(args, filled(collect_arguments(vanilla.arguments.game, in.platform), placeholders));
    append(args, filled(collect_arguments(fabric.arguments.game, in.platform), placeholders));
    if (in.request.fullscreen) args.emplace_back("--fullscreen");
    return args;
}

}  // namespace daredove
