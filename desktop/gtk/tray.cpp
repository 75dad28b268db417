// The tray icon with its menu (Show, Quit), and the embedded icon picture.
#include <libayatana-appindicator/app-indicator.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "desktop/gtk/host.hpp"
#include "desktop/gtk/window_internal.hpp"
#include "logging/guard.hpp"

namespace tavrix::desktop {

namespace {

void on_tray_item(GtkMenuItem*, gpointer data) {
    log::guarded(kHostTarget, "tray menu", [&] {
        auto* host = static_cast<GtkHost*>(g_object_get_data(G_OBJECT(data), "tavrix-host"));
        const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(data), "tavrix-id"));
        if (host && id) host->tray_menu_event(id);
    });
}

}  // namespace

GdkPixbuf* decode_png(std::span<const unsigned char> png, std::string& error_text) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    GError* error = nullptr;
    bool ok = loader && gdk_pixbuf_loader_write(loader, png.data(), png.size(), &error) &&
              gdk_pixbuf_loader_close(loader, &error);
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf) g_object_ref(pixbuf);
    else error_text = error ? error->message : "not a PNG image";
    if (error) g_error_free(error);
    if (loader) {
        if (!ok) gdk_pixbuf_loader_close(loader, nullptr);
        g_object_unref(loader);
    }
    return pixbuf;
}

void GtkHost::tray_menu_event(std::string_view id) {
    if (id == "show") {
        if (HostWindow* w = find("main")) {
            gtk_widget_show(GTK_WIDGET(w->window));
            gtk_window_present(w->window);
        }
    } else if (id == "quit") {
        quit(0);
    }
}

bool GtkHost::tray_shown() const {
    if (!tray_) return false;
    gboolean connected = FALSE;
    g_object_get(tray_, "connected", &connected, nullptr);
    return connected;
}

std::optional<std::string> GtkHost::build_tray() {
    GtkWidget* menu = gtk_menu_new();
    for (const auto& [id, text] : {std::pair{"show", "Show"}, std::pair{"quit", "Quit"}}) {
        GtkWidget* item = gtk_menu_item_new_with_label(text);
        g_object_set_data(G_OBJECT(item), "tavrix-host", this);
        g_object_set_data(G_OBJECT(item), "tavrix-id", const_cast<char*>(id));
        g_signal_connect(item, "activate", G_CALLBACK(on_tray_item), item);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    gtk_widget_show_all(menu);

    // The indicator takes its picture from a file: the embedded icon, once it is known to decode, written as it is
    // (encoding the decoded picture again would only cost time).
    std::string decode_error;
    GdkPixbuf* pixbuf = decode_png(context_.icon_png, decode_error);
    if (!pixbuf) {
        gtk_widget_destroy(menu);
        return "Failed to load tray icon: " + decode_error;
    }
    g_object_unref(pixbuf);
    // A folder of this run's own, removed at the end: in the session's runtime folder (private to the user and
    // emptied when the session ends, so a killed run leaves nothing there for long), else, where that is unset, not
    // an absolute path or cannot be used (another user's, or full), in the temporary folder.
    std::string failure;
    const char* runtime = g_getenv("XDG_RUNTIME_DIR");
    for (const char* parent : {runtime && g_path_is_absolute(runtime) ? runtime : nullptr, g_get_tmp_dir()}) {
        if (!parent) continue;
        gchar* dir = g_build_filename(parent, "tavrix-tray-XXXXXX", nullptr);
        if (!g_mkdtemp_full(dir, 0700)) {
            const int code = errno;
            failure = std::string("cannot create the icon folder in ") + parent + ": " + g_strerror(code);
            g_free(dir);
            continue;
        }
        const std::filesystem::path made = dir;
        g_free(dir);
        GError* error = nullptr;
        if (g_file_set_contents((made / "tavrix-tray.png").c_str(),
                                reinterpret_cast<const gchar*>(context_.icon_png.data()),
                                static_cast<gssize>(context_.icon_png.size()), &error)) {
            tray_dir_ = made;
            break;
        }
        failure = error ? error->message : "cannot write the icon";
        g_clear_error(&error);
        std::error_code ec;
        std::filesystem::remove_all(made, ec);  // a failed start-up ends without the host's end
    }
    if (tray_dir_.empty()) {
        gtk_widget_destroy(menu);
        return failure;
    }

    // Two faults of the indicator library are kept from happening:
    // - It gets the session bus and watches for the tray host at once, and uses its own connection when the host
    //   appears: should the host's answer come first, that connection is still unset and the icon never registers.
    //   With the bus connection made here beforehand, the library only has it handed over, which takes far less
    //   than the round trip to the bus daemon the watch needs before the host can appear.
    // - Without a tray host it falls back to a status icon and looks for its icon folder in the icon theme's search
    //   path with a loop that reads past the end of the list when the folder is not in it: put it there first.
    if (!tray_bus_) {
        tray_bus_ = G_OBJECT(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));  // none: the indicator falls back
    }
    GtkIconTheme* theme = gtk_icon_theme_get_default();
    gchar** search_path = nullptr;
    gint search_count = 0;
    gtk_icon_theme_get_search_path(theme, &search_path, &search_count);
    bool listed = false;
    for (gint i = 0; i < search_count && !listed; ++i) listed = tray_dir_.native() == search_path[i];
    g_strfreev(search_path);
    if (!listed) gtk_icon_theme_append_search_path(theme, tray_dir_.c_str());

    AppIndicator* indicator = app_indicator_new_with_path("tavrix-tray", "tavrix-tray",
                                                          APP_INDICATOR_CATEGORY_APPLICATION_STATUS, tray_dir_.c_str());
    app_indicator_set_title(indicator, "Tavrix");
    app_indicator_set_menu(indicator, GTK_MENU(menu));
    app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
    tray_ = G_OBJECT(indicator);
    tray_menu_ = menu;
    return std::nullopt;
}

}  // namespace tavrix::desktop
