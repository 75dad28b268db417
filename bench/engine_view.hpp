#pragma once
// What the benchmarks' bare WebKitGTK programs share: an undecorated top-level window, and a web view that
// paints where the program's views paint (on the CPU on a machine without a GPU render node).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "desktop/painting.hpp"

namespace tavrix::bench {

inline GtkWidget* engine_window(const char* title, int width, int height) {
    GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(win), title);
    gtk_window_set_default_size(GTK_WINDOW(win), width, height);
    gtk_window_set_decorated(GTK_WINDOW(win), FALSE);
    return win;
}

// `related`: a view whose web process the new one shares (nullptr: a process of its own). `content`: its
// script messages and user scripts (nullptr: none).
inline WebKitWebView* engine_view(WebKitWebView* related, WebKitUserContentManager* content) {
    static const bool gpu = desktop::gpu_painting(desktop::kDriDir);
    WebKitSettings* settings = webkit_settings_new();
    if (!gpu)
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    if (!content)
        content = webkit_user_content_manager_new();
    else
        g_object_ref(content);
    gpointer made = related ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                           "user-content-manager", content, "settings", settings, nullptr)
                            : g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, "settings",
                                           settings, nullptr);
    g_object_unref(settings);
    g_object_unref(content);
    return WEBKIT_WEB_VIEW(made);
}

}  // namespace tavrix::bench
