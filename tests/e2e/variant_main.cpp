// The launcher as the end-to-end tests run it: the shipped program's sources and GTK shell,
// with a web view that a WebDriver session may drive.
#include <string>
#include <vector>

#include "app/setup.hpp"
#include "app/startup.hpp"
#include "commands/launcher_commands.hpp"
#include "platform/start_with_system.hpp"
#include "shell/gtk/embedded.hpp"
#include "shell/gtk/gtk_shell_app.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    daredove::GtkPlatform platform(daredove::GtkShellOptions{.web_automation = true});
    daredove::EmbeddedData embedded{daredove::page_assets(), daredove::page_script_digests(),
                                    daredove::app_icon_png()};
    const daredove::LauncherCommands commands(
        daredove::own_executable_path().value_or(std::filesystem::path(arguments.at(0))));
    return daredove::run(arguments, platform, embedded, commands.invoke_handler(),
                         daredove::setup_app);
}
