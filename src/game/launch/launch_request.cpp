/*
 * Turns the stored settings and a target into a LaunchRequest that holds its own copies, so later
 * changes to the store do not reach it.
 */
#include "game/launch/launch_request.hpp"

#include "lib/white_space.hpp"

namespace daredove {

std::vector<std::string> split_java_args(std::string_view java_args) {
    std::vector<std::string> args;
    for (const std::string_view word : split_unicode_words(java_args)) args.emplace_back(word);
    return args;
}

LaunchRequest build_launch_request(const Stored& stored, LaunchTarget target) {
    const Settings& settings = stored.settings;
    LaunchRequest request;
    if (!settings.memory_auto) {
        // Widened before multiplying, so the product is computed in 64 bits: 4 gives 4096 MiB.
        request.memory_mib = static_cast<std::uint64_t>(settings.memory_gb) * 1024;
    }
    request.java_args = split_java_args(settings.java_args);
    request.disabled_personal_mods = stored.disabled_personal_mods;
    // A stored list that is empty still gives a set, which is not the same as none.
    if (settings.enabled_mods) {
        request.enabled_mods.emplace(settings.enabled_mods->begin(), settings.enabled_mods->end());
    }
    request.fullscreen = settings.fullscreen;
    request.target = std::move(target);
    return request;
}

}  // namespace daredove
