// The size of a toplevel's content in physical pixels on X11. Kept apart from the other sources: Xlib's macros
// (None, Bool, Status) must not meet them in one translation unit.
#include "desktop/gtk/x11_size.hpp"

#include <gdk/gdkx.h>

namespace tavrix::desktop {

host::Size physical_inner_size(GtkWindow* window) {
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
    int width = 0, height = 0;
    gtk_window_get_size(window, &width, &height);
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    if (gdk && GDK_IS_X11_WINDOW(gdk)) {
        // GDK's own sizes are the physical ones divided by the scale and rounded up; the X window's are exact. Any
        // margin around the content (client-side decorations) is a whole number of logical pixels.
        ::Window root = 0;
        int x = 0, y = 0;
        unsigned int w = 0, h = 0, border = 0, depth = 0;
        if (XGetGeometry(GDK_WINDOW_XDISPLAY(gdk), GDK_WINDOW_XID(gdk), &root, &x, &y, &w, &h, &border, &depth)) {
            const int margin_w = gdk_window_get_width(gdk) - width, margin_h = gdk_window_get_height(gdk) - height;
            return host::Size{static_cast<int>(w) - margin_w * scale, static_cast<int>(h) - margin_h * scale};
        }
    }
    return host::Size{width * scale, height * scale};
}

}  // namespace tavrix::desktop
