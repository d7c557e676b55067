// A test variant of the launcher whose page floods the network pool on a route that never
// answers, and reports how the answers came ("status flood: ..." on standard error). What the
// page does is the test's mode (DAREDOVE_TEST_FLOOD_MODE): "status", 1,500 `server_status` at
// once; "held", 64 catalogue calls that never get an answer, then a `server_status` and a
// `site_feed`; "reload", 100 such calls, a reload, then the new page's `server_status`; "feed",
// 300 `site_feed` at once; "reloads", 500 reloads each leaving 4 such calls (for
// bench/shell/reload_memory.sh). The name servers and the silent peer's address (also the
// content server's) come from the environment the test sets; every call but the variant's own
// goes to the launcher's commands.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "app/setup.hpp"
#include "app/startup.hpp"
#include "commands/program_wiring.hpp"
#include "platform/start_with_system.hpp"
#include "gtk/embedded.hpp"
#include "gtk/gtk_shell_app.hpp"

namespace {

std::string from_environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

void say(const std::string& line) {
    std::fprintf(stderr, "status flood: %s\n", line.c_str());
    std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    daredove::GtkPlatform platform;
    daredove::EmbeddedData embedded{daredove::page_assets(), daredove::page_script_digests(),
                                    daredove::app_icon_png()};
    const std::string peer = from_environment("DAREDOVE_TEST_SILENT_PEER");
    daredove::Endpoints endpoints = daredove::production_endpoints();
    endpoints.content_server = "http://" + peer;
    // The HTTP client's lookups and the status's go to the test's name server.
    daredove::ProgramWiring wiring(
        daredove::own_executable_path().value_or(std::filesystem::path(arguments.at(0))),
        endpoints, daredove::DnsSettings{from_environment("DAREDOVE_TEST_NAME_SERVER")});
    const std::string mode = from_environment("DAREDOVE_TEST_FLOOD_MODE");
    auto handler = [launcher = wiring.invoke_handler(), peer, mode](const daredove::AppHandle& app,
                                                                    daredove::CommandCall& call) {
        if (call.name == "flood_hosts") {
            // Said before the answer, which the page waits a moment after: the test counts the
            // threads of the settled window in between.
            say("settled");
            const nlohmann::json hosts = nlohmann::json::array({"black-hole.test", peer});
            call.answerer.resolve(nlohmann::json{{"hosts", hosts}, {"mode", mode}}.dump());
            return true;
        }
        if (call.name == "flood_report") {
            const std::string* text = call.json_text();
            say(text != nullptr ? *text : "{}");
            call.answerer.resolve("null");
            return true;
        }
        return launcher(app, call);
    };
    return daredove::run(arguments, platform, embedded, handler, daredove::setup_app);
}
