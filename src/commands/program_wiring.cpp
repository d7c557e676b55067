/*
 * Builds the long-lived objects behind the commands and gathers them into one CommandServices.
 * That bundle points back into this object, so the wiring must stay in place and outlive the
 * handlers made from it.
 */
#include "commands/program_wiring.hpp"

#include <cstdlib>

#include "game/manifest/catalogue.hpp"
#include "lib/paths.hpp"
#include "net/endpoints.hpp"

namespace daredove {

namespace {

std::optional<std::string_view> environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string_view>(value) : std::nullopt;
}

// An XDG folder from its variable, else under the home folder; empty when neither is known.
template <typename Folder>
std::filesystem::path xdg_folder(const char* variable, Folder folder) {
    const Result<std::filesystem::path> home = home_folder();
    const std::optional<std::string_view> value = environment(variable);
    // An absolute value needs no home folder: with no home, "/cfg" is still passed on, while "cfg"
    // or an unset variable gives an empty path.
    if (!home && !(value && value->starts_with('/'))) return {};
    return folder(value, home ? *home : std::filesystem::path());
}

}  // namespace

ProgramWiring::ProgramWiring(const std::filesystem::path& program, Endpoints endpoints,
                             DnsSettings dns)
    : autostart_(xdg_folder("XDG_CONFIG_HOME", xdg_autostart_folder), "zo.dedidozoded.azoderar",
                 program, {"--minimized"}, xdg_folder("XDG_DATA_HOME", autostart_link_folder)),
      endpoints_(std::move(endpoints)),
      http_(http_client(endpoints_, dns)),
      services_{autostart_,
                identity_,
                nullptr,
                settings_turns_,
                [] { return std::chrono::system_clock::now(); },
                [this] { return get_catalogue(endpoints_); },
                endpoints_,
                &http_,
                &vault_} {
    // Moved only now because http_ was built from dns in the initialisers, which run in the
    // members' declaration order.
    services_.dns = std::move(dns);
}

}  // namespace daredove
