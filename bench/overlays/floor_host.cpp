// The engine's floor for the overlays idle benchmark: a bare WebKitGTK program with the program's windows (the
// main window and the five overlays at their sizes, undecorated, always on top, see-through where a compositor
// allows it, the views sharing one web process and painting on the CPU without a GPU), whose pages do nothing but
// what the overlays' timing asks of them: each polls its commands at its page's tick, each call raced against a
// time-limit timer that is not cancelled, the settings re-read at its page's count, every call answered at once on
// the main thread, nothing written into the page. The main view keeps the live page's clock, set once a second
// into an element that is not drawn (covered whole by the game, the program's main page is hidden).
//
//   bench_overlays_floor_host polls [--answers DIR] [--pulse LABEL,…]   the polling pages
//   bench_overlays_floor_host untimed [--answers DIR] [--pulse LABEL,…] the same polls without the time-limit timers
//   bench_overlays_floor_host quiet                                     six idle web views, no script at all
//
// --answers DIR: each command is answered with the text of DIR/NAME.json (the program's own answer, as the test
// host writes it), any other with null; without it every call gets one fixed 50-byte text. --pulse: the views of
// those labels show one endless pulse (opacity 1, 0.5, 1 over 0.8 s), the cheapest form of the program's.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <map>
#include <sstream>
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

// Per window: tick, the calls of the first poll and of every later one (name, arguments, limit), the polls between
// two settings reads. The calls made only until their answer is stored are made on the first poll.
constexpr const char* kPollScript = R"js(
(function (label, timed) {
  'use strict';
  const none = {};
  const PAGES = {
    'main': { tick: 1000, clock: true },
    'overlay': { tick: 100, every: 30, first: [['get_flash_timers', none, 1500]],
                 calls: [['get_flash_timers', none, 1500]] },
    'skill-overlay': { tick: 2000, every: 15,
                       first: [['get_champion_names_map', none, 3000], ['get_game_client_data', none, 3000],
                               ['get_skill_recommendation', { championId: 103, role: null }, 3000]],
                       calls: [['get_game_client_data', none, 3000],
                               ['get_skill_recommendation', { championId: 103, role: null }, 3000]] },
    'objective-overlay': { tick: 1000, every: 30, first: [['get_live_objectives', none, 2000]],
                           calls: [['get_live_objectives', none, 2000]] },
    'benchmark-overlay': { tick: 1000, every: 30,
                           first: [['get_champion_names_map', none, 3000], ['get_game_client_data', none, 3000],
                                   ['get_benchmark_data', { championId: 103, role: null }, 3000]],
                           calls: [['get_game_client_data', none, 3000]] },
    // The game is loaded at once; every tick asks whether it has started (the document has no level).
    'loading-insights': { tick: 3000, every: 30,
                          first: [['get_monitor_status', none, 2000],
                                  ['get_live_game', { puuid: 'me-puuid', platform: 'euw' }, 15000]],
                          calls: [['get_game_client_data', none, 3000]] },
  };
  const page = PAGES[label];
  if (!page) return;
  if (page.clock) {
    const clock = document.getElementById('clock');
    const start = Date.now();
    let shown = '';
    setInterval(() => {
      const s = Math.floor((Date.now() - start) / 1000);
      const text = Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0');
      if (text !== shown) clock.textContent = shown = text;
    }, page.tick);
    return;
  }
  const channel = window.webkit.messageHandlers.floor;
  const invoke = (cmd, payload) => channel.postMessage(JSON.stringify({ cmd, payload })).then((a) => {
    const [ok, value] = JSON.parse(a);
    if (ok) return value;
    throw value;
  });
  const limited = (cmd, payload, ms) => !timed ? invoke(cmd, payload) : Promise.race([
    invoke(cmd, payload), new Promise((resolve, reject) => { setTimeout(() => reject(new Error('timeout')), ms); })]);
  let busy = false, counter = 0, first = true;
  async function poll() {
    if (busy) return;
    busy = true;
    try {
      for (const [cmd, payload, ms] of first ? page.first : page.calls) await limited(cmd, payload, ms);
    } catch (e) {
    }
    first = false;
    busy = false;
    if (++counter >= page.every) {
      counter = 0;
      limited('get_settings', none, 1500).catch(() => {});
    }
  }
  limited('get_settings', none, 1500).catch(() => {});
  poll();
  setInterval(poll, page.tick);
})
)js";

constexpr const char* kAnswer = R"([true,{"overlayOpacity":0.85,"overlayFontSize":14}])";

// Command name -> the whole answer text; empty: kAnswer for every call.
std::map<std::string, std::string> g_answers;

std::string command_of(const char* message) {
    const char* at = std::strstr(message, "\"cmd\":\"");
    if (!at) return {};
    at += 7;
    const char* end = std::strchr(at, '"');
    return end ? std::string(at, end) : std::string();
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
    const char* text = kAnswer;
    if (!g_answers.empty()) {
        char* message = jsc_value_to_string(value);
        const auto it = g_answers.find(command_of(message));
        g_free(message);
        text = it != g_answers.end() ? it->second.c_str() : "[true,null]";
    }
    JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), text);
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}

bool load_answers(const std::filesystem::path& dir) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != ".json") continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        g_answers[it->path().stem().string()] = "[true," + text.str() + "]";
    }
    return !ec && !g_answers.empty();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "polls";
    std::string pulse;
    bool usage = mode != "polls" && mode != "untimed" && mode != "quiet";
    for (int i = 2; i + 1 < argc && !usage; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--answers") usage = !load_answers(argv[i + 1]);
        else if (arg == "--pulse") pulse = std::string(",") + argv[i + 1] + ",";
        else usage = true;
    }
    if (usage || argc % 2 != 0) {
        std::fprintf(stderr, "usage: %s [polls|untimed|quiet] [--answers DIR] [--pulse LABEL,...]\n", argv[0]);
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
        std::string html = def.overlay ? "<body style='background:rgba(20,20,30,0.85);color:#fff'>overlay"
                                       : "<body style='background:#0d0d14;color:#fff'><span id='clock' hidden></span>";
        if (pulse.find(std::string(",") + def.label + ",") != std::string::npos)
            html += "<style>@keyframes p{50%{opacity:.5}}.p{animation:p .8s ease-in-out infinite}</style>"
                    "<span class='p'>0:05</span>";
        webkit_web_view_load_html(view, html.c_str(), "about:blank");
        g_signal_connect(win, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
        gtk_widget_show_all(win);
    }
    gtk_main();
    return 0;
}
