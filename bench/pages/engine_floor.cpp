// The engine's own start, for the page-speed benchmark: a bare WebKitGTK window of the main window's title and size
// whose page is only the main page's background colour, painted on the CPU. page_speed.mjs starts it the way it
// starts the program, so the program's first paint can be read against what the engine alone takes here.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer) {
    gtk_main_quit();
    return FALSE;
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Tavrix");
    gtk_window_set_default_size(GTK_WINDOW(window), 1400, 900);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    GtkWidget* view = webkit_web_view_new_with_settings(settings);
    g_object_unref(settings);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<body style='background:#0d0d14'>hi", nullptr);
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
