#pragma once
// The tray host's side of the StatusNotifierItem protocol for tests, on a session bus the test is connected to: the
// watcher that the program's tray item registers with, the item's properties, its exported menu and the menu's
// "Event" call, as a panel sends them. Calls on the bus are served by the thread's default main context: wait with
// serve_bus_until. Header only.
//
//   TrayWatcher watcher(bus);                            // registered and named org.kde.StatusNotifierWatcher
//   serve_bus_until([&] { return watcher.registered(); }, std::chrono::seconds(30));
//   std::string menu = item_property(bus, watcher, "Menu");
//   auto items = menu_items(bus, watcher, menu);         // {id, label}: {1, "Show"}, {2, "Quit"}
//   send_menu_event(bus, watcher, menu, items[1].first);
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/time_scale.hpp"

namespace tavrix::test {

inline constexpr const char* kWatcherXml = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)";

// A method call on the bus, waited for (5 s); a failure is the test's. Null when it failed.
inline GVariant* bus_call(GDBusConnection* bus, const std::string& name, const std::string& path, const char* iface,
                          const char* method, GVariant* args, const char* reply_type) {
    GError* error = nullptr;
    GVariant* r = g_dbus_connection_call_sync(bus, name.c_str(), path.c_str(), iface, method, args,
                                              reply_type ? G_VARIANT_TYPE(reply_type) : nullptr,
                                              G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (error) {
        ADD_FAILURE() << method << ": " << error->message;
        g_error_free(error);
    }
    return r;
}

// The watcher object on `bus`, owning the watcher's well-known name; the item that registers is kept.
class TrayWatcher {
public:
    explicit TrayWatcher(GDBusConnection* bus) : bus_(bus), info_(g_dbus_node_info_new_for_xml(kWatcherXml, nullptr)) {
        static const GDBusInterfaceVTable vtable{on_call, on_property, nullptr, {}};
        object_ = g_dbus_connection_register_object(bus_, "/StatusNotifierWatcher", info_->interfaces[0], &vtable, this,
                                                    nullptr, nullptr);
        if (object_ == 0) return;
        GVariant* owned = bus_call(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "RequestName", g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u), "(u)");
        if (!owned) return;
        guint32 answer = 0;
        g_variant_get(owned, "(u)", &answer);
        g_variant_unref(owned);
        named_ = answer == 1;  // DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER
    }
    ~TrayWatcher() {
        if (object_) g_dbus_connection_unregister_object(bus_, object_);
        g_dbus_node_info_unref(info_);
    }
    TrayWatcher(const TrayWatcher&) = delete;
    TrayWatcher& operator=(const TrayWatcher&) = delete;

    // Registered on the bus under the watcher's name.
    bool ready() const { return object_ != 0 && named_; }
    bool registered() const { return !item_bus.empty(); }

    std::string item_bus;
    std::string item_path;

private:
    static void on_call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                        GVariant* params, GDBusMethodInvocation* invocation, gpointer data) {
        auto* w = static_cast<TrayWatcher*>(data);
        if (std::string(method) == "RegisterStatusNotifierItem") {
            const gchar* service = nullptr;
            g_variant_get(params, "(&s)", &service);
            if (service[0] == '/') {
                w->item_bus = sender;
                w->item_path = service;
            } else {
                w->item_bus = service;
                w->item_path = "/StatusNotifierItem";
            }
        }
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    static GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                 GError**, gpointer data) {
        auto* w = static_cast<TrayWatcher*>(data);
        const std::string n = name;
        if (n == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
        if (n == "ProtocolVersion") return g_variant_new_int32(0);
        GVariantBuilder b;
        g_variant_builder_init(&b, G_VARIANT_TYPE("as"));
        if (!w->item_bus.empty()) g_variant_builder_add(&b, "s", (w->item_bus + w->item_path).c_str());
        return g_variant_builder_end(&b);
    }

    GDBusConnection* bus_;
    GDBusNodeInfo* info_;
    guint object_ = 0;
    bool named_ = false;
};

// Serves the bus (the default main context) while waiting for `done`, for at most `limit` (scaled).
inline bool serve_bus_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + scaled(limit);
    while (std::chrono::steady_clock::now() < end) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        if (done()) return true;
        g_usleep(20000);
    }
    return done();
}

// A text (string or object path) property of the registered item; "" when it has none.
inline std::string item_property(GDBusConnection* bus, const TrayWatcher& w, const char* name) {
    GVariant* r = bus_call(bus, w.item_bus, w.item_path, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", "org.kde.StatusNotifierItem", name), "(v)");
    if (!r) return "";
    GVariant* v = nullptr;
    g_variant_get(r, "(v)", &v);
    std::string out = g_variant_is_of_type(v, G_VARIANT_TYPE_STRING) || g_variant_is_of_type(v, G_VARIANT_TYPE_OBJECT_PATH)
                          ? g_variant_get_string(v, nullptr)
                          : "";
    g_variant_unref(v);
    g_variant_unref(r);
    return out;
}

// Menu item labels by id, from an exported menu layout node.
inline void collect_menu_items(GVariant* node, std::vector<std::pair<int, std::string>>& out) {
    gint32 id = 0;
    GVariant* props = nullptr;
    GVariant* children = nullptr;
    g_variant_get(node, "(i@a{sv}@av)", &id, &props, &children);
    const gchar* label = nullptr;
    if (g_variant_lookup(props, "label", "&s", &label)) out.emplace_back(id, label);
    GVariantIter it;
    g_variant_iter_init(&it, children);
    GVariant* child;
    while ((child = g_variant_iter_next_value(&it))) {
        GVariant* inner = g_variant_get_variant(child);
        collect_menu_items(inner, out);
        g_variant_unref(inner);
        g_variant_unref(child);
    }
    g_variant_unref(props);
    g_variant_unref(children);
}

// The items of the item's menu at `menu` (its "Menu" property), read once.
inline std::vector<std::pair<int, std::string>> menu_items(GDBusConnection* bus, const TrayWatcher& w,
                                                           const std::string& menu) {
    std::vector<std::pair<int, std::string>> items;
    GVariant* r = bus_call(bus, w.item_bus, menu, "com.canonical.dbusmenu", "GetLayout",
                           g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)), "(u(ia{sv}av))");
    if (r) {
        guint revision = 0;
        GVariant* layout = nullptr;
        g_variant_get(r, "(u@(ia{sv}av))", &revision, &layout);
        collect_menu_items(layout, items);
        g_variant_unref(layout);
        g_variant_unref(r);
    }
    return items;
}

// A click on the menu item, sent as a tray host does, without waiting for the reply: the program may end before it
// answers. Whether the message went out.
inline bool send_menu_event(GDBusConnection* bus, const TrayWatcher& w, const std::string& menu, int item) {
    GDBusMessage* m = g_dbus_message_new_method_call(w.item_bus.c_str(), menu.c_str(), "com.canonical.dbusmenu", "Event");
    g_dbus_message_set_body(m, g_variant_new("(isvu)", item, "clicked", g_variant_new_int32(0), 0u));
    g_dbus_message_set_flags(m, G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED);
    const bool sent = g_dbus_connection_send_message(bus, m, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
    g_object_unref(m);
    return sent && g_dbus_connection_flush_sync(bus, nullptr, nullptr);
}

}  // namespace tavrix::test
