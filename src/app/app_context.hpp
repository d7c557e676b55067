// The fixed description of the program that the shell needs before it opens anything: identity,
// the main window, the updater settings, the icon, the page's permissions and the embedded page.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/assets.hpp"
#include "shell/permissions.hpp"
#include "shell/tray.hpp"

namespace daredove {

struct WindowConfig {
    std::string label;
    // The embedded page's path.
    std::string url;
    std::string title;
    int width = 0;
    int height = 0;
    int min_width = 0;
    int min_height = 0;
    bool centered = true;
    bool visible = false;
    bool decorations = false;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool focus = true;
    bool shadow = true;
    bool shell_file_drop = false;
    bool zoom_hotkeys = false;
    bool incognito = false;
    bool autofill = true;
    bool javascript = true;
};

struct UpdaterConfig {
    std::vector<std::string> endpoints;
    std::string pubkey;
    std::string install_mode;
};

struct PackageInfo {
    std::string name;
    std::string version;
    std::string authors;
    std::string description;
    std::string package_name;
};

struct AppContext {
    std::string product_name;
    std::string identifier;
    WindowConfig main_window;
    UpdaterConfig updater;
    AssetTable assets;
    std::optional<IconImage> default_window_icon;
    PackageInfo package;
    PermissionTable permissions;
};

// The page and the icon that the build embedded in the program.
struct EmbeddedData {
    std::span<const EmbeddedAsset> assets;
    std::span<const std::string_view> script_digests;
    std::span<const std::uint8_t> icon_png;
};

AppContext build_app_context(const EmbeddedData& embedded);

}  // namespace daredove
