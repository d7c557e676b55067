#include "commands/program_wiring.hpp"

#include <cstdlib>

#include "game/manifest/catalogue.hpp"
#include "lib/paths.hpp"
#include "net/endpoints.hpp"

namespace daredove {

namespace {

std::filesystem::path autostart_folder() {
    const Result<std::filesystem::path> home = home_folder();
    const char* config_home = std::getenv("XDG_CONFIG_HOME");
    const std::optional<std::string_view> config =
        config_home ? std::optional<std::string_view>(config_home) : std::nullopt;
    if (!home && !(config && config->starts_with('/'))) return {};
    return xdg_autostart_folder(config, home ? *home : std::filesystem::path());
}

}  // namespace

ProgramWiring::ProgramWiring(const std::filesystem::path& program, Endpoints endpoints)
    : autostart_(autostart_folder(), "zo.dedidozoded.azoderar", program, {"--minimized"}),
      endpoints_(std::move(endpoints)),
      http_(http_client(endpoints_)),
      services_{autostart_,
                identity_,
                nullptr,
                settings_turns_,
                [] { return std::chrono::system_clock::now(); },
                [this] { return get_catalogue(endpoints_); },
                endpoints_,
                &http_,
                &vault_} {}

}  // namespace daredove
