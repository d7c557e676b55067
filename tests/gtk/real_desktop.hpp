// Real desktop components in a test's DesktopSession: the xfce4 panel as StatusNotifier watcher
// and host (and XEmbed tray), trayer as an XEmbed-only tray, and the pointer and keyboard driven
// through XTest as a person would use them.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gio/gio.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop_session.hpp"

namespace daredove::testing {

// Whether a program of that name is on PATH (the real components are skipped where absent).
inline bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!folder.empty() && access((std::filesystem::path(folder) / program).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

// A panel with the notification area alone, so that the tray's icons sit in its middle. Its
// settings daemon is started by the session's bus, with the bus's HOME: the channel goes there.
inline pid_t start_xfce_panel(DesktopSession& session) {
    const auto channels = session.home() / ".config/xfce4/xfconf/xfce-perchannel-xml";
    std::filesystem::create_directories(channels);
    std::ofstream(channels / "xfce4-panel.xml") << R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="1"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="plugin-ids" type="array"><value type="int" value="1"/></property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
)";
    return session.launch("xfce4-panel");
}

// A connection of the test's own to the session's bus, or null.
inline GDBusConnection* connect_to_bus(const std::string& bus_address) {
    return g_dbus_connection_new_for_address_sync(
        bus_address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
}

// The items the session's StatusNotifier watcher holds ("<bus name><object path>" each); none
// while no watcher answers.
inline std::optional<std::vector<std::string>> registered_tray_items(
    const std::string& bus_address) {
    std::optional<std::vector<std::string>> items;
    GDBusConnection* bus = connect_to_bus(bus_address);
    if (!bus) return items;
    GVariant* answer = g_dbus_connection_call_sync(
        bus, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
        "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems"),
        nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (answer) {
        GVariant* value = nullptr;
        g_variant_get(answer, "(v)", &value);
        gsize count = 0;
        const gchar** names = g_variant_get_strv(value, &count);
        items.emplace();
        for (gsize i = 0; i < count; ++i) items->emplace_back(names[i]);
        g_free(names);
        g_variant_unref(value);
        g_variant_unref(answer);
    }
    g_object_unref(bus);
    return items;
}

// Calls a method of the first registered item, as a host does.
inline bool call_tray_item(const std::string& bus_address, const std::string& item,
                           const char* method) {
    const auto slash = item.find('/');
    if (slash == std::string::npos) return false;
    GDBusConnection* bus = connect_to_bus(bus_address);
    if (!bus) return false;
    GVariant* answer = g_dbus_connection_call_sync(
        bus, item.substr(0, slash).c_str(), item.substr(slash).c_str(),
        "org.kde.StatusNotifierItem", method, g_variant_new("(ii)", 0, 0), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (answer) g_variant_unref(answer);
    g_object_unref(bus);
    return answer != nullptr;
}

// The pointer and the keyboard of the session's display.
class FakeInput {
public:
    explicit FakeInput(Display* display) : display_(display) {}

    void move(int x, int y) {
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        XFlush(display_);
    }
    // Presses and releases `button` at (x, y); `held` between the two.
    void click(int x, int y, unsigned button,
               std::chrono::milliseconds held = std::chrono::milliseconds(60)) {
        move(x, y);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        press(button);
        std::this_thread::sleep_for(held);
        release(button);
    }
    // Presses the first button at `from`, moves to `to` in small steps, and keeps the pointer
    // stirring there, the button held, until `reached` holds (or a long while has passed): the
    // program may take the press late on a loaded machine. Then releases it.
    bool drag(std::pair<int, int> from, std::pair<int, int> to,
              const std::function<bool()>& reached) {
        move(from.first, from.second);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        press(1);
        glide(from, to);
        const bool done = stir_until(to, reached);
        release(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return done;
    }
    // Moves the pointer a pixel off `at` and back until `reached` holds, within kPatience.
    bool stir_until(std::pair<int, int> at, const std::function<bool()>& reached) {
        return wait_until(
            [&] {
                move(at.first + 1, at.second);
                move(at.first, at.second);
                return reached();
            },
            kPatience);
    }
    // How many moves a glide makes.
    static constexpr int glide_steps = 20;
    // Moves the pointer from one point to another in `glide_steps` steps.
    void glide(std::pair<int, int> from, std::pair<int, int> to) {
        constexpr int steps = glide_steps;
        for (int step = 1; step <= steps; ++step) {
            move(from.first + (to.first - from.first) * step / steps,
                 from.second + (to.second - from.second) * step / steps);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
    }
    void press(unsigned button) {
        XTestFakeButtonEvent(display_, button, True, CurrentTime);
        XFlush(display_);
    }
    void release(unsigned button) {
        XTestFakeButtonEvent(display_, button, False, CurrentTime);
        XFlush(display_);
    }
    void key(KeySym symbol) {
        const KeyCode code = XKeysymToKeycode(display_, symbol);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XFlush(display_);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

private:
    Display* display_;
};

// Visits every window under the root, a window manager's frames looked into: `visit` answers
// whether to look into that window's children too.
inline void walk_windows(Display* display,
                         const std::function<bool(::Window, const XWindowAttributes&)>& visit) {
    std::vector<::Window> pending = {DefaultRootWindow(display)};
    XSync(display, False);
    while (!pending.empty()) {
        const ::Window at = pending.back();
        pending.pop_back();
        ::Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, at, &root, &parent, &children, &count)) continue;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) &&
                visit(children[i], attributes)) {
                pending.push_back(children[i]);
            }
        }
        if (children) XFree(children);
    }
}

// The viewable windows of a window type ("_NET_WM_WINDOW_TYPE_POPUP_MENU"...).
inline std::vector<::Window> viewable_windows_of_type(Display* display, const char* type) {
    std::vector<::Window> found;
    const Atom property = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    const Atom wanted = XInternAtom(display, type, False);
    walk_windows(display, [&](::Window window, const XWindowAttributes& attributes) {
        if (attributes.map_state != IsViewable) return false;
        Atom actual;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, property, 0, 8, False, XA_ATOM, &actual, &format,
                               &items, &after, &data) == Success &&
            data) {
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            for (unsigned long item = 0; item < items; ++item) {
                if (atoms[item] == wanted) found.push_back(window);
            }
        }
        if (data) XFree(data);
        return true;
    });
    return found;
}

inline bool a_menu_is_open(Display* display) {
    return !viewable_windows_of_type(display, "_NET_WM_WINDOW_TYPE_POPUP_MENU").empty() ||
           !viewable_windows_of_type(display, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU").empty();
}

// The geometry on screen of a viewable window, by its id.
inline std::optional<WindowInfo> window_on_screen(Display* display, ::Window window) {
    XWindowAttributes attributes;
    XSync(display, False);
    if (!XGetWindowAttributes(display, window, &attributes)) return std::nullopt;
    int x = 0, y = 0;
    ::Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return WindowInfo{window, x, y, attributes.width, attributes.height,
                      attributes.map_state == IsViewable};
}

// The window's ICCCM state (NormalState, IconicState), WithdrawnState when it has none.
inline long wm_state(Display* display, ::Window window) {
    const Atom property = XInternAtom(display, "WM_STATE", False);
    Atom actual;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    long state = WithdrawnState;
    XSync(display, False);
    if (XGetWindowProperty(display, window, property, 0, 2, False, property, &actual, &format,
                           &items, &after, &data) == Success &&
        data && items >= 1) {
        state = static_cast<long>(reinterpret_cast<unsigned long*>(data)[0]);
    }
    if (data) XFree(data);
    return state;
}

// The largest window with this title anywhere under the root (a window manager's frame holds
// the client), or 0.
inline ::Window client_named(Display* display, const std::string& title) {
    ::Window best = 0;
    long best_area = 0;
    walk_windows(display, [&](::Window window, const XWindowAttributes& attributes) {
        char* name = nullptr;
        const long area = long(attributes.width) * attributes.height;
        if (XFetchName(display, window, &name) && name && title == name && area > best_area) {
            best = window;
            best_area = area;
        }
        if (name) XFree(name);
        return true;
    });
    return best;
}

}  // namespace daredove::testing
