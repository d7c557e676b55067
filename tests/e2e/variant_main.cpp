// The launcher as the end-to-end test runs it: the shipped program's sources and GTK shell,
// with two differences for the test alone: its service addresses come from the file named by
// "--endpoints FILE", and a WebDriver session may drive its web view.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/setup.hpp"
#include "app/startup.hpp"
#include "commands/program_wiring.hpp"
#include "e2e/endpoints_file.hpp"
#include "platform/start_with_system.hpp"
#include "gtk/embedded.hpp"
#include "gtk/gtk_shell_app.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    const auto flag = std::find(arguments.begin(), arguments.end(), "--endpoints");
    if (flag == arguments.end() || flag + 1 == arguments.end()) {
        std::fputs("usage: brisel-daredove-e2e --endpoints FILE [--minimized]\n", stderr);
        return 2;
    }
    const std::optional<daredove::Endpoints> endpoints =
        daredove::testing::read_endpoints_file(*(flag + 1), daredove::production_endpoints());
    if (!endpoints) {
        std::fprintf(stderr, "unreadable endpoints file %s\n", (flag + 1)->c_str());
        return 2;
    }
    arguments.erase(flag, flag + 2);

    daredove::GtkPlatform platform(daredove::GtkShellOptions{.web_automation = true});
    daredove::EmbeddedData embedded{daredove::page_assets(), daredove::page_script_digests(),
                                    daredove::app_icon_png()};
    const daredove::ProgramWiring wiring(
        daredove::own_executable_path().value_or(std::filesystem::path(arguments.at(0))),
        *endpoints);
    return daredove::run(arguments, platform, embedded, wiring.invoke_handler(),
                         daredove::setup_app);
}
