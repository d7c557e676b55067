// A StatusNotifier watcher and host on the test's private session bus: tray items register
// with it, and it reads an item's properties and menu and clicks its entries.
#pragma once

#include <gio/gio.h>

#include <optional>
#include <string>
#include <vector>

namespace daredove::testing {

// Filled by `menu_entries` for entries that carry a label; `id` is the number to hand back to
// `click` to activate the entry.
struct TrayMenuEntry {
    int id = 0;
    std::string label;
};

// Incoming calls are answered by the static callbacks, which run when the main context is
// iterated, so a test calls `pump` until `item` holds a value. `item_property`, `menu_entries` and
// `click` dereference `item_` unchecked and may only be called after that.
class FakeTrayHost {
public:
    explicit FakeTrayHost(const std::string& bus_address) {
        GError* error = nullptr;
        connection_ = g_dbus_connection_new_for_address_sync(
            bus_address.c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        // A failed connection leaves `connection_` null, which is what `ready` reports; nothing is
        // registered then.
        if (!connection_) {
            g_clear_error(&error);
            return;
        }
        static const char xml[] =
            "<node><interface name='org.kde.StatusNotifierWatcher'>"
            "<method name='RegisterStatusNotifierItem'><arg type='s' direction='in'/></method>"
            "<method name='RegisterStatusNotifierHost'><arg type='s' direction='in'/></method>"
            "<property name='RegisteredStatusNotifierItems' type='as' access='read'/>"
            "<property name='IsStatusNotifierHostRegistered' type='b' access='read'/>"
            "<property name='ProtocolVersion' type='i' access='read'/>"
            "<signal name='StatusNotifierItemRegistered'><arg type='s'/></signal>"
            "<signal name='StatusNotifierItemUnregistered'><arg type='s'/></signal>"
            "<signal name='StatusNotifierHostRegistered'/>"
            "</interface></node>";
        info_ = g_dbus_node_info_new_for_xml(xml, nullptr);
        static const GDBusInterfaceVTable vtable = {on_call, on_get_property, nullptr, {}};
        // The object is exported before the name is requested, so an item that sees the name
        // appear finds the watcher already there. `this` goes in as raw callback data, so the host
        // must stay at the same address while it is registered.
        g_dbus_connection_register_object(connection_, "/StatusNotifierWatcher",
                                          info_->interfaces[0], &vtable, this, nullptr, nullptr);
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 0u), nullptr,
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (reply) g_variant_unref(reply);
    }

    ~FakeTrayHost() {
        if (connection_) g_object_unref(connection_);
        if (info_) g_dbus_node_info_unref(info_);
    }

    bool ready() const { return connection_ != nullptr; }

    // Lets the bus deliver pending calls to the watcher.
    void pump() {
        // Never blocks: it dispatches what is ready and stops when nothing is left. A registration
        // still on its way needs another call later.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }

    // Refuses the next `count` registrations with an error, as a host busy with its own start
    // may.
    void refuse_registrations(int count) { refusals_ = count; }

    // The registrations refused so far.
    int refused() const { return refused_; }

    // The bus name and object path of the first registered item.
    std::optional<std::pair<std::string, std::string>> item() const { return item_; }

    // Gives nothing both when the call fails and when the property is neither a string nor an
    // object path.
    std::optional<std::string> item_property(const std::string& name) {
        GVariant* value = call(item_->first, item_->second, "org.freedesktop.DBus.Properties",
                               "Get", g_variant_new("(ss)", "org.kde.StatusNotifierItem",
                                                    name.c_str()));
        if (!value) return std::nullopt;
        GVariant* inner = nullptr;
        g_variant_get(value, "(v)", &inner);
        std::optional<std::string> text;
        // Object paths are accepted too, since a property such as `Menu` holds one, which can then
        // be passed to `menu_entries`.
        if (g_variant_is_of_type(inner, G_VARIANT_TYPE_STRING) ||
            g_variant_is_of_type(inner, G_VARIANT_TYPE_OBJECT_PATH)) {
            text = g_variant_get_string(inner, nullptr);
        }
        g_variant_unref(inner);
        g_variant_unref(value);
        return text;
    }

    std::vector<TrayMenuEntry> menu_entries(const std::string& menu_path) {
        std::vector<TrayMenuEntry> entries;
        // Parent 0 is the menu's root, depth -1 asks for the whole tree, and the empty name list
        // asks for every property.
        GVariant* layout = call(item_->first, menu_path, "com.canonical.dbusmenu", "GetLayout",
                                g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
        if (!layout) return entries;
        guint revision = 0;
        GVariant* root = nullptr;
        g_variant_get(layout, "(u@(ia{sv}av))", &revision, &root);
        // The root is an (id, properties, children) tuple, so index 2 is its children; submenus
        // below them are not walked.
        GVariant* children = g_variant_get_child_value(root, 2);
        for (gsize i = 0; i < g_variant_n_children(children); ++i) {
            // Each child of an `av` array is wrapped in a variant, which must be opened before its
            // fields can be read.
            GVariant* boxed = g_variant_get_child_value(children, i);
            GVariant* child = g_variant_get_variant(boxed);
            gint32 id = 0;
            GVariant* properties = nullptr;
            g_variant_get_child(child, 0, "i", &id);
            properties = g_variant_get_child_value(child, 1);
            const char* label = nullptr;
            // `&s` borrows the text from `properties`, so it is copied into the entry before that
            // is released. An entry with no label, as a separator usually is, is left out.
            if (g_variant_lookup(properties, "label", "&s", &label)) {
                entries.push_back({id, label});
            }
            g_variant_unref(properties);
            g_variant_unref(child);
            g_variant_unref(boxed);
        }
        g_variant_unref(children);
        g_variant_unref(root);
        g_variant_unref(layout);
        return entries;
    }

    bool click(const std::string& menu_path, int id) {
        GVariant* reply = call(item_->first, menu_path, "com.canonical.dbusmenu", "Event",
                               g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u));
        if (reply) g_variant_unref(reply);
        // Only the pointer is compared here, to tell whether the item replied; the reply itself is
        // already released.
        return reply != nullptr;
    }

private:
    GVariant* call(const std::string& name, const std::string& path, const char* interface,
                   const char* method, GVariant* args) {
        // The call consumes the floating `args`. It blocks for up to 5 seconds and returns null on
        // any error; otherwise the caller owns the reply.
        return g_dbus_connection_call_sync(connection_, name.c_str(), path.c_str(), interface,
                                           method, args, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
                                           nullptr, nullptr);
    }

    static void on_call(GDBusConnection*, const char* sender, const char*, const char*,
                        const char* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<FakeTrayHost*>(data);
        // After `refuse_registrations(2)`, the first two item registrations get an error and leave
        // `item_` untouched, and the third is taken normally.
        if (std::string(method) == "RegisterStatusNotifierItem" && self->refusals_ > 0) {
            --self->refusals_;
            ++self->refused_;
            g_dbus_method_invocation_return_dbus_error(
                invocation, "org.freedesktop.DBus.Error.Failed", "not ready");
            return;
        }
        if (std::string(method) == "RegisterStatusNotifierItem") {
            const char* service = nullptr;
            g_variant_get(parameters, "(&s)", &service);
            // An item may register by path or by bus name. "/a/b" sent by ":1.7" becomes (":1.7",
            // "/a/b"), while "org.x" becomes ("org.x", "/StatusNotifierItem").
            std::string path = service && service[0] == '/' ? service : "/StatusNotifierItem";
            std::string name = service && service[0] != '/' ? service : sender;
            // The first item is kept; later registrations still get a success reply but are not
            // recorded.
            if (!self->item_) self->item_ = std::make_pair(name, path);
        }
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    static GVariant* on_get_property(GDBusConnection*, const char*, const char*, const char*,
                                     const char* property, GError**, gpointer data) {
        auto* self = static_cast<FakeTrayHost*>(data);
        std::string name = property;
        if (name == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
        if (name == "ProtocolVersion") return g_variant_new_int32(0);
        std::vector<const char*> items;
        // Declared outside the `if` because `items` points into its text until the array below has
        // copied it.
        std::string entry;
        if (self->item_) {
            entry = self->item_->first + self->item_->second;
            items.push_back(entry.c_str());
        }
        // The list has no null terminator, so its length is passed; with no item it yields an
        // empty array.
        return g_variant_new_strv(items.data(), static_cast<gssize>(items.size()));
    }

    GDBusConnection* connection_ = nullptr;
    GDBusNodeInfo* info_ = nullptr;
    std::optional<std::pair<std::string, std::string>> item_;
    int refusals_ = 0;
    int refused_ = 0;
};

}  // namespace daredove::testing
