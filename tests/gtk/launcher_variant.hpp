// The entry of a window test's variant of the launcher: the real start-up on the GTK shell with
// the launcher's own commands, each call offered first to the variant's own handler.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/setup.hpp"
#include "app/startup.hpp"
#include "commands/program_wiring.hpp"
#include "platform/start_with_system.hpp"
#include "gtk/embedded.hpp"
#include "gtk/gtk_shell_app.hpp"

namespace daredove::testing {

// `take` answers the calls it knows and says so; the others go to the launcher.
inline int run_launcher_variant(int argc, char** argv, InvokeHandler take) {
    std::vector<std::string> arguments(argv, argv + argc);
    GtkPlatform platform;
    EmbeddedData embedded{page_assets(), page_script_digests(), app_icon_png()};
    const ProgramWiring wiring(
        own_executable_path().value_or(std::filesystem::path(arguments.at(0))));
    auto handler = [launcher = wiring.invoke_handler(), take = std::move(take)](
                       const AppHandle& app, CommandCall& call) {
        return take(app, call) || launcher(app, call);
    };
    return run(arguments, platform, embedded, handler, setup_app);
}

}  // namespace daredove::testing
