// The tray icon: what it shows and the events it reports.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace daredove {

struct TrayMenuItem {
    std::string id;
    std::string label;
    bool enabled = true;
};

// An icon as PNG bytes.
struct IconImage {
    std::vector<std::uint8_t> png;
};

enum class MouseButton { Left, Right, Middle };
enum class ButtonState { Up, Down };

struct TrayIconEvent {
    enum class Kind { Click, DoubleClick, Enter, Move, Leave };
    Kind kind = Kind::Click;
    MouseButton button = MouseButton::Left;
    ButtonState state = ButtonState::Up;
};

struct TraySpec {
    std::string id;
    std::string tooltip;
    std::optional<IconImage> icon;
    std::vector<TrayMenuItem> menu;
    bool menu_on_left_click = false;
    // Both run on the main thread.
    std::function<void(const std::string& item_id)> on_menu;
    std::function<void(const TrayIconEvent&)> on_icon;
    // Runs each time a tray host comes to show the icon (at the start too).
    std::function<void()> on_appeared;
};

}  // namespace daredove
