// Windows: building one from its attributes, edge resizing of undecorated windows, navigation policy, and the
// window operations of AppHandle.
#include <string>

#include "desktop/csp.hpp"
#include "desktop/downloads.hpp"
#include "desktop/gtk/host.hpp"
#include "desktop/gtk/window_internal.hpp"
#include "desktop/gtk/x11_size.hpp"
#include "desktop/plugins.hpp"
#include "logging/guard.hpp"
#include "logging/log.hpp"

namespace tavrix::desktop {

namespace {

constexpr int kResizeBorder = 5;  // pixels along the edges of undecorated windows that resize them
// Along the top only the outermost row: there the pages' drag regions begin (the main window's top bar, the
// overlays' 6-pixel drag bar below their 1-pixel frame), and a press on them moves the window.
constexpr int kResizeTopBorder = 1;

GdkWindowEdge edge_at(HostWindow& w, double x, double y, bool& hit) {
    int width = gtk_widget_get_allocated_width(GTK_WIDGET(w.view));
    int height = gtk_widget_get_allocated_height(GTK_WIDGET(w.view));
    bool left = x < kResizeBorder, right = x >= width - kResizeBorder;
    bool top = y < kResizeTopBorder, bottom = y >= height - kResizeBorder;
    hit = left || right || top || bottom;
    if (top && left) return GDK_WINDOW_EDGE_NORTH_WEST;
    if (top && right) return GDK_WINDOW_EDGE_NORTH_EAST;
    if (bottom && left) return GDK_WINDOW_EDGE_SOUTH_WEST;
    if (bottom && right) return GDK_WINDOW_EDGE_SOUTH_EAST;
    if (top) return GDK_WINDOW_EDGE_NORTH;
    if (bottom) return GDK_WINDOW_EDGE_SOUTH;
    if (left) return GDK_WINDOW_EDGE_WEST;
    return GDK_WINDOW_EDGE_EAST;
}

bool edge_resizing(HostWindow& w) {
    return !w.options.decorations && w.options.resizable && !gtk_window_is_maximized(w.window);
}

const char* edge_cursor_name(GdkWindowEdge e) {
    switch (e) {
        case GDK_WINDOW_EDGE_NORTH_WEST: return "nw-resize";
        case GDK_WINDOW_EDGE_NORTH_EAST: return "ne-resize";
        case GDK_WINDOW_EDGE_SOUTH_WEST: return "sw-resize";
        case GDK_WINDOW_EDGE_SOUTH_EAST: return "se-resize";
        case GDK_WINDOW_EDGE_NORTH: return "n-resize";
        case GDK_WINDOW_EDGE_SOUTH: return "s-resize";
        case GDK_WINDOW_EDGE_WEST: return "w-resize";
        default: return "e-resize";
    }
}

// Signal handlers.

// Each one answers as GTK and WebKit expect when what it runs throws (log::guarded): an event goes on to the
// default handling, a window stays open, a navigation is refused.
constexpr gboolean kPropagate = FALSE;

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    return log::guarded(kHostTarget, "delete-event", gboolean{TRUE}, [&] {
        auto* w = static_cast<HostWindow*>(data);
        w->host->request_close(*w);
        return gboolean{TRUE};  // request_close destroys the window itself when the close proceeds
    });
}

void on_destroy(GtkWidget*, gpointer data) {
    log::guarded(kHostTarget, "destroy", [&] {
        auto* w = static_cast<HostWindow*>(data);
        w->host->window_destroyed(*w);
    });
}

gboolean configured(HostWindow* w, GdkEventConfigure* e) {
    bool moved = w->configured && (e->x != w->x || e->y != w->y);
    bool resized = w->configured && (e->width != w->width || e->height != w->height);
    w->x = e->x;
    w->y = e->y;
    w->width = e->width;
    w->height = e->height;
    w->configured = true;
    if (moved) w->host->window_event(*w, WindowEventKind::Moved);
    if (resized) w->host->window_event(*w, WindowEventKind::Resized);
    return FALSE;
}

gboolean on_configure(GtkWidget*, GdkEventConfigure* e, gpointer data) {
    return log::guarded(kHostTarget, "configure-event", kPropagate,
                        [&] { return configured(static_cast<HostWindow*>(data), e); });
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
    return log::guarded(kHostTarget, "focus-in-event", kPropagate, [&] {
        auto* w = static_cast<HostWindow*>(data);
        w->host->window_event(*w, WindowEventKind::Focused);
        return gboolean{FALSE};
    });
}

// A window that other windows cover whole: the web view does not notice and would go on drawing its page's
// animations for nobody. Its view is taken off the screen instead (the page is hidden, as in a minimized window;
// child visibility keeps the layout as it is) and put back, with its focus, as soon as any part of the window shows.
// Without a compositor the X server tells a window when it is fully covered; a compositor keeps pictures of covered
// windows and the reports say nothing reliable there, so nothing is taken off.
void set_covered(HostWindow& w, bool covered) {
    if (w.covered == covered) return;
    w.covered = covered;
    GtkWidget* view = GTK_WIDGET(w.view);
    if (covered) {
        w.view_had_focus = gtk_window_get_focus(w.window) == view;
        gtk_widget_set_child_visible(view, FALSE);
    } else {
        gtk_widget_set_child_visible(view, TRUE);
        if (w.view_had_focus) gtk_widget_grab_focus(view);
    }
    log::debug(kHostTarget, covered ? "Window covered: page hidden" : "Window uncovered: page shown", {{"window", w.label}});
}

gboolean on_visibility(GtkWidget* win, GdkEventVisibility* e, gpointer data) {
    log::guarded(kHostTarget, "visibility-notify-event", [&] {
        auto* w = static_cast<HostWindow*>(data);
        set_covered(*w, e->state == GDK_VISIBILITY_FULLY_OBSCURED && !gdk_screen_is_composited(gtk_widget_get_screen(win)));
    });
    return FALSE;
}

// An unmapped window gets no visibility reports; the next mapping brings a new one.
gboolean on_unmap(GtkWidget*, GdkEvent*, gpointer data) {
    log::guarded(kHostTarget, "unmap-event", [&] { set_covered(*static_cast<HostWindow*>(data), false); });
    return FALSE;
}

gboolean motion(HostWindow* w, GdkEventMotion* e) {
    if (!edge_resizing(*w)) return FALSE;
    bool hit = false;
    GdkWindowEdge edge = edge_at(*w, e->x, e->y, hit);
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w->view));
    if (hit) {
        GdkCursor* c = gdk_cursor_new_from_name(gdk_window_get_display(gw), edge_cursor_name(edge));
        gdk_window_set_cursor(gw, c);
        if (c) g_object_unref(c);
        w->edge_cursor = true;
        return TRUE;
    }
    if (w->edge_cursor) {
        gdk_window_set_cursor(gw, nullptr);
        w->edge_cursor = false;
    }
    return FALSE;
}

gboolean on_motion(GtkWidget*, GdkEventMotion* e, gpointer data) {
    return log::guarded(kHostTarget, "motion-notify-event", kPropagate,
                        [&] { return motion(static_cast<HostWindow*>(data), e); });
}

gboolean button_press(HostWindow* w, GdkEventButton* e) {
    if (e->type != GDK_BUTTON_PRESS || e->button != 1 || !edge_resizing(*w)) return FALSE;
    bool hit = false;
    GdkWindowEdge edge = edge_at(*w, e->x, e->y, hit);
    if (!hit) return FALSE;
    gtk_window_begin_resize_drag(w->window, edge, static_cast<gint>(e->button), static_cast<gint>(e->x_root),
                                 static_cast<gint>(e->y_root), e->time);
    return TRUE;
}

gboolean on_button_press(GtkWidget*, GdkEventButton* e, gpointer data) {
    return log::guarded(kHostTarget, "button-press-event", kPropagate,
                        [&] { return button_press(static_cast<HostWindow*>(data), e); });
}

// Whether the view shows one of our pages, whose own script may offer a file.
bool page_offers_download(WebKitWebView* view) {
    const char* current = webkit_web_view_get_uri(view);
    return current && is_app_page(current);
}

gboolean decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string_view u = uri ? uri : "";
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // No new web views: addresses of the allowed schemes go to the system browser, others nowhere.
        if (openable_url(u)) (void)open_url(std::string(u));
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (is_app_page(u) || u == kAppOrigin) {
        webkit_policy_decision_use(decision);
    } else if (page_download_url(u) && page_offers_download(view)) {
        // A file the page made and offers (its download link): handed to the download handling, never shown.
        webkit_policy_decision_download(decision);
    } else {
        log::warn(kHostTarget, "Navigation refused", {{"url", u}});
        webkit_policy_decision_ignore(decision);
    }
    return TRUE;
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    const auto refuse = [decision] {
        webkit_policy_decision_ignore(decision);
        return gboolean{TRUE};
    };
    return log::guarded(kHostTarget, "decide-policy", refuse, [&] { return decide_policy(view, decision, type); });
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    return log::guarded(kHostTarget, "script-message-with-reply-received", gboolean{TRUE}, [&] {
        auto* w = static_cast<HostWindow*>(data);
        w->host->on_message(*w, value, reply);
        return gboolean{TRUE};
    });
}

}  // namespace

void WindowOps::minimize() { gtk_window_iconify(w_.window); }

void WindowOps::toggle_maximize() {
    if (!w_.options.resizable) return;
    if (gtk_window_is_maximized(w_.window)) gtk_window_unmaximize(w_.window);
    else gtk_window_maximize(w_.window);
}

// Deferred: the close may destroy the window while its call is still being answered.
void WindowOps::close() {
    GtkHost::defer([host = w_.host, label = w_.label] {
        if (HostWindow* w = host->find(label)) host->request_close(*w);
    });
}

void WindowOps::start_dragging() {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w_.window));
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(w_.window, 1, x, y, GDK_CURRENT_TIME);
}

std::uint64_t WindowOps::listen(std::string event) {
    std::uint64_t id = ++w_.next_listener;
    w_.listeners.emplace(id, std::move(event));
    return id;
}

void WindowOps::unlisten(std::uint64_t id) { w_.listeners.erase(id); }
Result<Unit, std::string> WindowOps::open_url(const std::string& url) { return desktop::open_url(url); }
Result<Unit, std::string> WindowOps::autostart_enable() { return w_.host->autostart().enable(); }
Result<Unit, std::string> WindowOps::autostart_disable() { return w_.host->autostart().disable(); }
Result<bool, std::string> WindowOps::autostart_is_enabled() { return w_.host->autostart().is_enabled(); }

HostWindow* GtkHost::create_window(const host::WindowOptions& options) {
    auto owned = std::make_unique<HostWindow>();
    HostWindow* w = owned.get();
    w->host = this;
    w->options = options;
    w->label = options.label;

    GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    w->window = GTK_WINDOW(win);
    gtk_window_set_title(w->window, options.title.c_str());
    gtk_window_set_default_size(w->window, options.inner_size.width, options.inner_size.height);
    gtk_window_set_resizable(w->window, options.resizable);
    gtk_window_set_decorated(w->window, options.decorations);
    gtk_window_set_keep_above(w->window, options.always_on_top);
    gtk_window_set_skip_taskbar_hint(w->window, options.skip_taskbar);
    gtk_window_set_skip_pager_hint(w->window, options.skip_taskbar);
    // A window over the game neither takes the focus when mapped nor accepts it (its pages need no keys).
    if (!options.takes_focus) {
        gtk_window_set_accept_focus(w->window, FALSE);
        gtk_window_set_focus_on_map(w->window, FALSE);
    }
    if (options.center) gtk_window_set_position(w->window, GTK_WIN_POS_CENTER);
    else if (options.position) gtk_window_move(w->window, options.position->x, options.position->y);
    if (options.min_inner_size) {
        GdkGeometry hints{};
        hints.min_width = options.min_inner_size->width;
        hints.min_height = options.min_inner_size->height;
        gtk_window_set_geometry_hints(w->window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    // A see-through window needs a compositor and an RGBA visual; without them the window is built opaque.
    GdkScreen* screen = gtk_widget_get_screen(win);
    GdkVisual* rgba = options.transparent && gdk_screen_is_composited(screen) ? gdk_screen_get_rgba_visual(screen) : nullptr;
    w->transparent = rgba != nullptr;
    if (w->transparent) {
        gtk_widget_set_visual(win, rgba);
        gtk_widget_set_app_paintable(win, TRUE);
    }

    w->content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(w->content, "tavrix", nullptr);
    g_signal_connect(w->content, "script-message-with-reply-received::tavrix", G_CALLBACK(on_script_message), w);
    const std::string script = context_.page_api_script + "(" + json_string(options.label) + ");";
    const std::string allow = std::string(kAppOrigin) + "/*";
    const char* allow_list[] = {allow.c_str(), nullptr};
    WebKitUserScript* user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(w->content, user_script);
    webkit_user_script_unref(user_script);

    // Views after the first share its web process (one process instead of one per window); each keeps its own
    // content manager, so its message handler and label stay its own, and its own settings, set before it exists.
    HostWindow* first = find("main");
    if (!first && !windows_.empty()) first = windows_.begin()->second.get();
    WebKitSettings* settings = webkit_settings_new_with_settings(
        "enable-developer-extras", FALSE, "javascript-can-open-windows-automatically", FALSE, nullptr);
    // Without a GPU, GL compositing runs on a software rasterizer: painting on the CPU is faster and shows the page
    // without waiting for shaders to be compiled.
    if (!gpu_painting_) webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    if (first) {
        w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", first->view,
                                               "user-content-manager", w->content, "settings", settings, nullptr));
    } else {
        w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                               "user-content-manager", w->content, "settings", settings, nullptr));
    }
    g_object_unref(settings);
    if (w->transparent) {
        GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(w->view, &clear);
    }
    gtk_container_add(GTK_CONTAINER(win), GTK_WIDGET(w->view));
    gtk_widget_add_events(GTK_WIDGET(w->view), GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK);
    gtk_widget_add_events(win, GDK_VISIBILITY_NOTIFY_MASK | GDK_STRUCTURE_MASK);

    g_signal_connect(win, "delete-event", G_CALLBACK(on_delete), w);
    g_signal_connect(win, "destroy", G_CALLBACK(on_destroy), w);
    g_signal_connect(win, "configure-event", G_CALLBACK(on_configure), w);
    g_signal_connect(win, "focus-in-event", G_CALLBACK(on_focus_in), w);
    g_signal_connect(win, "visibility-notify-event", G_CALLBACK(on_visibility), w);
    g_signal_connect(win, "unmap-event", G_CALLBACK(on_unmap), w);
    g_signal_connect(w->view, "motion-notify-event", G_CALLBACK(on_motion), w);
    g_signal_connect(w->view, "button-press-event", G_CALLBACK(on_button_press), w);
    g_signal_connect(w->view, "decide-policy", G_CALLBACK(on_decide_policy), w);
    g_signal_connect(w->view, "create", G_CALLBACK(on_create), w);

    windows_.emplace(w->label, std::move(owned));
    const std::string url = std::string(kAppOrigin) + "/" + options.page;
    webkit_web_view_load_uri(w->view, url.c_str());
    gtk_widget_show_all(win);
    if (options.takes_focus) gtk_window_present(w->window);
    return w;
}

void GtkHost::build_window(host::WindowOptions options, std::function<void(std::optional<std::string>)> done) {
    post([self = shared_from_this(), options = std::move(options), done = std::move(done)] {
        if (self->find(options.label)) return done("a window with the label `" + options.label + "` already exists");
        if (options.label.empty()) return done(std::string("a window needs a label"));
        self->create_window(options);
        done(std::nullopt);
    });
}

void GtkHost::window_exists(std::string_view label, std::function<void(bool)> done) {
    post([self = shared_from_this(), label = std::string(label), done = std::move(done)] { done(self->find(label) != nullptr); });
}

void GtkHost::window_visible(std::string_view label, std::function<void(std::optional<bool>)> done) {
    post([self = shared_from_this(), label = std::string(label), done = std::move(done)] {
        HostWindow* w = self->find(label);
        done(w ? std::optional<bool>(gtk_widget_get_visible(GTK_WIDGET(w->window))) : std::nullopt);
    });
}

void GtkHost::window_scale_factor(std::string_view label, std::function<void(std::optional<double>)> done) {
    post([self = shared_from_this(), label = std::string(label), done = std::move(done)] {
        HostWindow* w = self->find(label);
        done(w ? std::optional<double>(gtk_widget_get_scale_factor(GTK_WIDGET(w->window))) : std::nullopt);
    });
}

// GDK reports logical coordinates; the questions answer in physical pixels.
void GtkHost::window_outer_position(std::string_view label, std::function<void(std::optional<host::Position>)> done) {
    post([self = shared_from_this(), label = std::string(label), done = std::move(done)] {
        HostWindow* w = self->find(label);
        if (!w) return done(std::nullopt);
        const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w->window));
        int x = 0, y = 0;
        gtk_window_get_position(w->window, &x, &y);
        done(host::Position{x * scale, y * scale});
    });
}

void GtkHost::window_inner_size(std::string_view label, std::function<void(std::optional<host::Size>)> done) {
    post([self = shared_from_this(), label = std::string(label), done = std::move(done)] {
        HostWindow* w = self->find(label);
        if (!w) return done(std::nullopt);
        done(physical_inner_size(w->window));
    });
}

void GtkHost::show_window(std::string_view label) {
    post([self = shared_from_this(), label = std::string(label)] {
        if (HostWindow* w = self->find(label)) gtk_widget_show(GTK_WIDGET(w->window));
    });
}

void GtkHost::hide_window(std::string_view label) {
    post([self = shared_from_this(), label = std::string(label)] {
        if (HostWindow* w = self->find(label)) gtk_widget_hide(GTK_WIDGET(w->window));
    });
}

void GtkHost::close_window(std::string_view label) {
    post([self = shared_from_this(), label = std::string(label)] {
        if (HostWindow* w = self->find(label)) gtk_widget_destroy(GTK_WIDGET(w->window));
    });
}

}  // namespace tavrix::desktop
