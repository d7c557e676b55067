/*
 * Gathers the program's fixed settings into one AppContext, from constants, the production
 * endpoints and the embedded page and icon, and returns it by value. Window fields not set here
 * keep the defaults of WindowConfig, so the window starts hidden and undecorated until other code
 * shows it.
 */
#include "app/app_context.hpp"

#include "net/endpoints.hpp"

namespace daredove {

AppContext build_app_context(const EmbeddedData& embedded) {
    AppContext context;
    context.product_name = "Brisel Daredove";
    context.identifier = "zo.dedidozoded.azoderar";

    WindowConfig& window = context.main_window;
    window.label = "main";
    window.url = "index.html";
    window.title = "Brisel Daredove";
    window.width = 1100;
    window.height = 680;
    window.min_width = 1000;
    window.min_height = 640;

    const Endpoints endpoints = production_endpoints();
    context.updater.endpoints = {endpoints.updater + "/daredove/prod/latest.json"};
    context.updater.pubkey = endpoints.updater_public_key;
    context.updater.install_mode = "passive";

    context.assets = AssetTable(embedded.assets, embedded.script_digests);
    // With no embedded icon the optional stays empty. Otherwise the bytes are copied, so the icon
    // does not depend on the span.
    if (!embedded.icon_png.empty()) {
        context.default_window_icon =
            IconImage{std::vector<std::uint8_t>(embedded.icon_png.begin(), embedded.icon_png.end())};
    }

    context.package = {"Brisel Daredove", "0.3.0", "Brisel Games",
                       "Daredove officiel de Brisel Games", "brisel-daredove"};
    context.permissions = PermissionTable::main_window();
    return context;
}

}  // namespace daredove
