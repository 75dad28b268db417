// The engine's own cost, for the page benchmarks: a bare WebKitGTK window of the main window's title and size,
// painted where the program paints (on the CPU without a GPU). Without an argument its page is the search page's
// frame in its cheapest form: the page's background, the top bar and the game-name box, each drawn by a rule of one
// small style sheet, at the places and in the colours of the main window's search page (1400 by 900, the default
// theme). page_speed.mjs starts it the way it starts the program and watches the same pixel of that box in both, so
// the program's first paint of its page is read against what the engine alone takes to draw such a page here. With
// one argument, it shows the endless animations that a page of the main window shows at rest, each in the cheapest
// form the engine has (an opacity pulse of a still picture), and nothing else; the desk cases of
// bench_overlays_idle measure it beside the program:
//   glow    the search page's logo glow: a 64 px emblem whose 20 px glow pulses every 3 s
//   dot     the profile's monitor dot and the live page's dot: an 8 px dot blinking every 1.2 s
//   still   a still page (the same dot, not animated)
#include <cstring>

#include "../engine_view.hpp"

static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer) {
    gtk_main_quit();
    return FALSE;
}

static const char* page_of(const char* mode) {
    // The game-name box's interior spans 445..715 by 549..591 in the program's page (bench/pages/page_speed.mjs
    // watches (620, 570)).
    static const char kSearch[] = R"(<!DOCTYPE html><html><head><style>
* { margin: 0; padding: 0; box-sizing: border-box; }
html, body { height: 100%; background: #0d0d14; }
.top-bar { height: 80px; background: #12121c; border-bottom: 1px solid #252540; }
.search-form { position: absolute; left: 444px; top: 548px; width: 273px; }
.search-form input {
  width: 100%;
  font-family: 'Share Tech Mono', 'Cascadia Code', 'Consolas', monospace;
  font-size: 16px;
  padding: 12px 14px;
  background: #12121c;
  border: 1px solid #252540;
  color: #e8e8f0;
  outline: none;
  clip-path: polygon(6px 0, 100% 0, 100% calc(100% - 6px), calc(100% - 6px) 100%, 0 100%, 0 6px);
}
.search-form input::placeholder { color: #606080; }
</style></head><body><header class="top-bar"></header>
<form class="search-form"><input placeholder="Summoner"></form></body></html>)";
    static const char kGlow[] = R"(<body style='background:#0d0d14;margin:0;display:flex;align-items:center;justify-content:center;height:100vh'>
<style>@keyframes p{0%,100%{opacity:.3}50%{opacity:1}}</style>
<div style='width:64px;height:64px;border-radius:50%;box-shadow:0 0 20px rgba(59,226,226,.6);animation:p 3s ease-in-out infinite'></div>)";
    static const char kDot[] = R"(<body style='background:#0d0d14;margin:40px'>
<style>@keyframes b{0%,100%{opacity:1}50%{opacity:.2}}</style>
<div style='width:8px;height:8px;border-radius:50%;background:#3be2e2;animation:b 1.2s ease-in-out infinite'></div>)";
    static const char kStill[] = R"(<body style='background:#0d0d14;margin:40px'>
<div style='width:8px;height:8px;border-radius:50%;background:#3be2e2'></div>)";
    if (!mode) return kSearch;
    if (std::strcmp(mode, "glow") == 0) return kGlow;
    if (std::strcmp(mode, "dot") == 0) return kDot;
    if (std::strcmp(mode, "still") == 0) return kStill;
    return nullptr;
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    const char* page = page_of(argc > 1 ? argv[1] : nullptr);
    if (!page) return 2;
    GtkWidget* window = tavrix::bench::engine_window("Tavrix", 1400, 900);
    WebKitWebView* view = tavrix::bench::engine_view(nullptr, nullptr);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    webkit_web_view_load_html(view, page, nullptr);
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
