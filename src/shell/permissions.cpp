/*
 * Decides whether a call to a built-in command may go on, from a fixed list of command groups. The
 * list is flattened once per table into full command names, each with its grant, and sorted so
 * that lookups can use binary search. A check passes names without the built-in prefix, then
 * compares the caller's window, web view and page origin with the grant. Labels are compared
 * through a small glob matcher.
 */
#include "shell/permissions.hpp"

#include <algorithm>
#include <array>

namespace daredove {
namespace {

struct Group {
    std::string_view prefix;
    std::vector<std::string_view> commands;
};

const std::vector<Group>& granted_groups() {
    // Built on the first call and kept for the rest of the run. The views point at string
    // literals, so they stay valid as long.
    static const std::vector<Group> groups = {
        {"plugin:app|",
         {"version", "name", "identifier", "bundle_type", "register_listener", "remove_listener",
          "supports_multiple_windows", "shell_version"}},
        {"plugin:event|", {"listen", "unlisten", "emit", "emit_to"}},
        {"plugin:image|", {"new", "from_bytes", "from_path", "rgba", "size"}},
        {"plugin:menu|",
         {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup",
          "create_default", "set_as_app_menu", "set_as_window_menu", "text", "set_text",
          "is_enabled", "set_enabled", "set_accelerator", "set_as_windows_menu_for_nsapp",
          "set_as_help_menu_for_nsapp", "is_checked", "set_checked", "set_icon"}},
        {"plugin:opener|", {"open_url", "reveal_item_in_dir"}},
        {"plugin:path|",
         {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
          "is_absolute"}},
        {"plugin:resources|", {"close"}},
        {"plugin:tray|",
         {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
          "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template",
          "set_show_menu_on_left_click"}},
        {"plugin:webview|",
         {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools",
          "set_webview_zoom"}},
        {"plugin:window|",
         {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size",
          "outer_size", "is_fullscreen", "is_minimized", "is_maximized", "is_focused",
          "is_decorated", "is_resizable", "is_maximizable", "is_minimizable", "is_closable",
          "is_visible", "is_enabled", "title", "current_monitor", "primary_monitor",
          "monitor_from_point", "available_monitors", "cursor_position", "theme",
          "is_always_on_top", "activity_name", "scene_identifier", "internal_toggle_maximize",
          "minimize", "toggle_maximize", "close", "start_dragging"}},
    };
    return groups;
}

}  // namespace

PermissionTable PermissionTable::main_window() {
    PermissionTable table;
    for (const auto& group : granted_groups()) {
        for (std::string_view command : group.commands) {
            // Joins prefix and command, so "plugin:event|" and "listen" give
            // "plugin:event|listen". The grant names the window "main", leaves web views open and
            // demands the embedded page.
            table.commands_.emplace_back(std::string(group.prefix) + std::string(command),
                                         CommandGrant{{"main"}, {}, true});
        }
    }
    // Both lookups use lower_bound on the name, which gives wrong answers on an unsorted list.
    std::ranges::sort(table.commands_, {}, &std::pair<std::string, CommandGrant>::first);
    return table;
}

bool PermissionTable::is_granted(std::string_view command) const {
    auto found = std::ranges::lower_bound(commands_, command, {},
                                          &std::pair<std::string, CommandGrant>::first);
    // The search stops at the first name not below the command, which may be a different one,
    // hence the equality test. The grant's conditions are not looked at here.
    return found != commands_.end() && found->first == command;
}

std::optional<std::string> PermissionTable::check(std::string_view command,
                                                  const CallOrigin& origin) const {
    // Other commands are not this table's concern, so they go on without a lookup.
    if (!is_builtin_command(command)) return std::nullopt;
    auto found = std::ranges::lower_bound(commands_, command, {},
                                          &std::pair<std::string, CommandGrant>::first);
    if (found != commands_.end() && found->first == command) {
        const CommandGrant& grant = found->second;
        // An empty window list matches no caller, whereas an empty web view list below accepts
        // them all.
        bool window_ok = std::ranges::any_of(grant.windows, [&](const std::string& pattern) {
            return glob_match(pattern, origin.window_label);
        });
        bool webview_ok =
            grant.webviews.empty() ||
            std::ranges::any_of(grant.webviews, [&](const std::string& pattern) {
                return glob_match(pattern, origin.webview_label);
            });
        bool context_ok = !grant.local_only || origin.embedded_page;
        if (window_ok && webview_ok && context_ok) return std::nullopt;
    }
    // An unknown command and a caller that fails its grant get the same text, so the page cannot
    // tell the two apart.
    return "Command " + std::string(command) + " not allowed by ACL";
}

bool is_builtin_command(std::string_view name) { return name.starts_with("plugin:"); }

bool glob_match(std::string_view pattern, std::string_view text) {
    // Iterative matcher with one backtrack point for the last '*'.
    std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
    // With pattern "a*c" and text "abcc", 'a' matches, then the star records mark 1. 'b' is not
    // 'c', so the mark moves to 2 and 'c' matches. The pattern is then used up with one character
    // left, so the mark moves to 3, the last 'c' matches and the result is true.
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The text is used up here, so a leftover literal or '?' means no match: "main?" does not
    // match "main".
    return p == pattern.size();
}

}  // namespace daredove
