#pragma once
// The size of a toplevel's content in physical pixels.
#include <gtk/gtk.h>

#include "host/app_handle.hpp"

namespace tavrix::desktop {

// The content size of a realized toplevel, exact in physical pixels on X11; elsewhere GTK's logical size times the
// scale factor.
host::Size physical_inner_size(GtkWindow* window);

}  // namespace tavrix::desktop
