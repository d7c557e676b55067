// The process entry: nothing but the launcher's start-up on the GTK shell.
#include <string>
#include <vector>

#include "app/setup.hpp"
#include "app/startup.hpp"
#include "commands/program_wiring.hpp"
#include "platform/start_with_system.hpp"
#include "gtk/embedded.hpp"
#include "gtk/gtk_shell_app.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    // These locals are destroyed only after `run` has returned, so they can be lent to it for the
    // launcher's whole life.
    daredove::GtkPlatform platform;
    daredove::EmbeddedData embedded{daredove::page_assets(), daredove::page_script_digests(),
                                    daredove::app_icon_png()};
    // `argv[0]` stands in when the executable's own path is not found; `at` throws if there are no
    // arguments at all.
    const daredove::ProgramWiring wiring(
        daredove::own_executable_path().value_or(std::filesystem::path(arguments.at(0))));
    return daredove::run(arguments, platform, embedded, wiring.invoke_handler(),
                         daredove::setup_app);
}
