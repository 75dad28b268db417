// The engine's own start, for the page-speed benchmark: a bare WebKitGTK window of the main window's title
// and size whose page is only the main page's background colour, painted where the program paints (on the CPU
// without a GPU). page_speed.mjs starts it the way it starts the program, so the program's first paint can be
// read against what the engine alone takes here.
#include "../engine_view.hpp"

static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer) {
    gtk_main_quit();
    return FALSE;
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GtkWidget* window = tavrix::bench::engine_window("Tavrix", 1400, 900);
    WebKitWebView* view = tavrix::bench::engine_view(nullptr, nullptr);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    webkit_web_view_load_html(view, "<body style='background:#0d0d14'>hi", nullptr);
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
