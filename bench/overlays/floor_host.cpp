// The engine's floor for the overlays idle benchmark: a bare WebKitGTK program with the program's windows (the
// main window and the five overlays at their sizes, undecorated, always on top, see-through where a compositor
// allows it, the views sharing one web process and painting on the CPU without a GPU), whose pages do nothing but
// what the overlays' timing asks of them: each polls its commands at its page's tick, each call raced against a
// time-limit timer that is not cancelled, the settings re-read at its page's count, every call answered at once on
// the main thread with a small fixed JSON text, nothing written into the page.
//
//   bench_overlays_floor_host polls     the polling pages
//   bench_overlays_floor_host untimed   the same polls without the time-limit timers
//   bench_overlays_floor_host quiet     six idle web views, no script at all
#include <cstdio>
#include <cstring>
#include <string>

#include "../engine_view.hpp"

namespace {

struct Window {
    const char* label;
    const char* title;
    int width, height;
    bool overlay;
    int x = -1, y = -1;  // where it is put, when it is
    bool center = false;
};

constexpr Window kWindows[] = {
    {"main", "Tavrix", 1400, 900, false, -1, -1, true},
    {"overlay", "Flash Timer Overlay", 260, 160, true, 100, 100, false},
    {"skill-overlay", "Skill Order Overlay", 300, 100, true, -1, -1, false},
    {"objective-overlay", "Objective Timers Overlay", 250, 200, true, -1, -1, false},
    {"benchmark-overlay", "Benchmarking Overlay", 220, 120, true, -1, -1, false},
    {"loading-insights", "Loading Screen Insights", 800, 500, true, -1, -1, true},
};

// Per window: tick, the calls of one poll with their limits, the polls between two settings reads. The calls that
// are made only until their answer is stored are made on the first poll.
constexpr const char* kPollScript = R"js(
(function (label, timed) {
  'use strict';
  const PAGES = {
    'overlay': { tick: 100, every: 30, first: [], calls: [['get_flash_timers', 1500]] },
    'skill-overlay': { tick: 2000, every: 15, first: [['get_champion_names_map', 3000]],
                       calls: [['get_game_client_data', 3000], ['get_skill_recommendation', 3000]] },
    'objective-overlay': { tick: 1000, every: 30, first: [], calls: [['get_live_objectives', 2000]] },
    'benchmark-overlay': { tick: 1000, every: 30, first: [['get_champion_names_map', 3000], ['get_benchmark_data', 3000]],
                           calls: [['get_game_client_data', 3000]] },
    'loading-insights': { tick: 3000, every: 30, first: [['get_monitor_status', 2000], ['get_live_game', 15000],
                                                         ['get_game_client_data', 3000]], calls: [] },
  };
  const page = PAGES[label];
  if (!page) return;
  const channel = window.webkit.messageHandlers.floor;
  const invoke = (cmd) => channel.postMessage(JSON.stringify({ cmd, payload: {} })).then((a) => JSON.parse(a)[1]);
  const limited = (cmd, ms) => !timed ? invoke(cmd) : Promise.race([
    invoke(cmd), new Promise((resolve, reject) => { setTimeout(() => reject(new Error('timeout')), ms); })]);
  let busy = false, counter = 0, first = true;
  async function poll() {
    if (busy) return;
    busy = true;
    try {
      for (const [cmd, ms] of first ? page.first.concat(page.calls) : page.calls) await limited(cmd, ms);
    } catch (e) {
    }
    first = false;
    busy = false;
    if (++counter >= page.every) {
      counter = 0;
      limited('get_settings', 1500).catch(() => {});
    }
  }
  limited('get_settings', 1500).catch(() => {});
  poll();
  setInterval(poll, page.tick);
})
)js";

constexpr const char* kAnswer = R"([true,{"overlayOpacity":0.85,"overlayFontSize":14}])";

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
    JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), kAnswer);
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "polls";
    if (mode != "polls" && mode != "untimed" && mode != "quiet") {
        std::fprintf(stderr, "usage: %s [polls|untimed|quiet]\n", argv[0]);
        return 2;
    }
    gtk_init(&argc, &argv);
    WebKitWebView* first = nullptr;
    for (const Window& def : kWindows) {
        GtkWidget* win = tavrix::bench::engine_window(def.title, def.width, def.height);
        GtkWindow* w = GTK_WINDOW(win);
        if (def.x >= 0) gtk_window_move(w, def.x, def.y);
        if (def.center) gtk_window_set_position(w, GTK_WIN_POS_CENTER);
        if (def.overlay) {
            gtk_window_set_keep_above(w, TRUE);
            gtk_window_set_skip_taskbar_hint(w, TRUE);
            gtk_window_set_skip_pager_hint(w, TRUE);
        }
        GdkScreen* screen = gtk_widget_get_screen(win);
        const bool clear = def.overlay && gdk_screen_is_composited(screen);
        if (clear) {
            gtk_widget_set_visual(win, gdk_screen_get_rgba_visual(screen));
            gtk_widget_set_app_paintable(win, TRUE);
        }
        WebKitUserContentManager* content = webkit_user_content_manager_new();
        webkit_user_content_manager_register_script_message_handler_with_reply(content, "floor", nullptr);
        g_signal_connect(content, "script-message-with-reply-received::floor", G_CALLBACK(on_message), nullptr);
        if (mode != "quiet") {
            const std::string script = std::string(kPollScript) + "('" + def.label + "'," +
                                       (mode == "polls" ? "true" : "false") + ");";
            WebKitUserScript* user = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
            webkit_user_content_manager_add_script(content, user);
            webkit_user_script_unref(user);
        }
        WebKitWebView* view = tavrix::bench::engine_view(first, content);
        g_object_unref(content);
        if (!first) first = view;
        if (clear) {
            GdkRGBA none{0, 0, 0, 0};
            webkit_web_view_set_background_color(view, &none);
        }
        gtk_container_add(GTK_CONTAINER(win), GTK_WIDGET(view));
        webkit_web_view_load_html(view,
                                  def.overlay ? "<body style='background:rgba(20,20,30,0.85);color:#fff'>overlay"
                                              : "<body style='background:#0d0d14'>main",
                                  "about:blank");
        g_signal_connect(win, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
        gtk_widget_show_all(win);
    }
    gtk_main();
    return 0;
}
