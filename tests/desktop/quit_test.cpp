// Quitting the real program (the test build of the host) while it is busy, during a made-up game on the test's own
// X display (game_program.hpp): by the tray's Quit (the menu's "Event" call on the program's session bus), by SIGTERM
// and by SIGINT sent to the program's own process. At the quit two commands wait on peers that never answer, the
// overlay was moved half a second before (its save still pending) and Alt+` is being pressed again and again (the
// hotkey dispatch waits for the host's answers). The program exits with 0 within 2 s, no sanitizer reports, the
// waiting commands are answered, and config.json (written by an earlier move) is whole.
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "game_program.hpp"
#include "json/document.hpp"
#include "own_screen.hpp"
#include "tray_host.hpp"

namespace tavrix::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr const char* kOverlayTitle = "Flash Timer Overlay";
constexpr auto kQuitLimit = seconds(2);

// The main page starts the monitor and, once the backend's health answers, asks a player and the tier list.
constexpr const char* kPageScript = R"js(
if (label !== 'main' || !window.tavrix) return;
const core = window.tavrix.core;
core.invoke('start_monitoring', {puuid: 'me-puuid', platform: 'euw'}).catch(() => {});
let asked = false;
const poll = setInterval(() => {
  core.invoke('get_workers_health').then(() => {
    if (asked) return;
    asked = true;
    clearInterval(poll);
    core.invoke('lookup_player', {gameName: 'Never', tagLine: 'Answers', platform: 'euw'}).catch(() => {});
    core.invoke('get_tier_list', {}).catch(() => {});
  }).catch(() => {});
}, 250);
)js";

enum class Quit { Tray, Term, Int };

struct QuitCase {
    const char* name;
    Quit how;
};

void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }

struct BusUnref {
    void operator()(GDBusConnection* bus) const { g_object_unref(bus); }
};

bool recorded(const FakeServer& server, const std::string& path) {
    for (const RecordedRequest& r : server.requests())
        if (r.path() == path) return true;
    return false;
}

// A time as the program's log writes it (UTC, microseconds).
std::string log_time(std::chrono::system_clock::time_point t) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
    const std::time_t secs = static_cast<std::time_t>(us / 1000000);
    std::tm utc{};
    gmtime_r(&secs, &utc);
    char text[40];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + n, sizeof text - n, ".%06lldZ", static_cast<long long>(us % 1000000));
    return text;
}

// Where the mapped top-level window with this title lies on the screen (no window manager: the root's child).
std::optional<std::pair<int, int>> window_place(Display* d, const std::string& title) {
    Window root = DefaultRootWindow(d), parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &n)) return std::nullopt;
    std::optional<std::pair<int, int>> place;
    for (unsigned int i = 0; i < n && !place; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
        XTextProperty p;
        if (XGetWMName(d, children[i], &p) && p.value) {
            if (title == reinterpret_cast<const char*>(p.value)) place = std::pair{a.x, a.y};
            XFree(p.value);
        }
    }
    if (children) XFree(children);
    return place;
}

// Presses Alt+` until the overlay is (un)mapped as asked and stays so for a quarter of a second.
bool toggle_overlay_until(Display* display, bool mapped) {
    const auto settled = [&] {
        const auto end = std::chrono::steady_clock::now() + milliseconds(250);
        while (std::chrono::steady_clock::now() < end) {
            if (window_mapped(display, kOverlayTitle) != mapped) return false;
            std::this_thread::sleep_for(milliseconds(10));
        }
        return true;
    };
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (!run_tool({"xdotool", "key", "alt+grave"})) return false;
        if (wait_until([&] { return window_mapped(display, kOverlayTitle) == mapped; }, seconds(2)) && settled())
            return true;
    }
    return false;
}

class QuitWhileBusy : public ::testing::TestWithParam<QuitCase> {};

TEST_P(QuitWhileBusy, ExitsWithZeroInTimeWithoutReportsAndTheSettingsWhole) {
    const QuitCase& c = GetParam();
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (Xvfb)";
    for (const char* tool : {"xdotool", "dbus-run-session"})
        if (!have_tool(tool)) GTEST_SKIP() << tool << " is missing";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // Windows of other programs may go between listing and reading them: not a reason to exit.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    struct CloseDisplay {
        Display* d;
        ~CloseDisplay() { XCloseDisplay(d); }
    } close_display{display};

    FakeServer server;
    serve_running_game(server, ten_players());
    const std::string backend = host_of_url(build::kBackendBase);
    const std::string regional = "europe." + std::string(build::kRiotBaseDomain);
    const std::string lookup_path = "/riot/account/v1/accounts/by-riot-id/Never/Answers";
    const std::string tier_list_path = "/api/v1/tierlist";
    std::atomic<bool> ask{false};
    server.route(backend, "/api/v1/health", [&ask](const RecordedRequest&) {
        return ask.load() ? Reply::json(R"({"status":"ok"})") : Reply::status(404);
    });
    server.route(regional, lookup_path, {Reply::json(R"({"puuid":"never"})").after(std::chrono::minutes(10))});
    server.route(backend, tier_list_path, {Reply::json("[]").after(std::chrono::minutes(10))});

    GameProgram program(server, kPageScript, std::string("quit-") + c.name);
    // The monitor found the game and opened the overlay.
    ASSERT_TRUE(wait_until([&] { return window_mapped(display, kOverlayTitle); }, seconds(90))) << program.log();
    ASSERT_TRUE(program.wait_logged("Creating overlay window at (100, 100) size (260 x 160)", seconds(10)));
    // Its page runs (its build and the show that follows it are done).
    ASSERT_TRUE(program.wait_logged("Command answered command=get_flash_timers", seconds(30))) << program.log();
    // The hotkeys are armed: Alt+` hides the overlay and shows it again.
    ASSERT_TRUE(toggle_overlay_until(display, false)) << program.log();
    ASSERT_TRUE(toggle_overlay_until(display, true)) << program.log();

    // A first move, saved: the settings file is there before the quit.
    const std::filesystem::path dir = program.home() / "app";
    const std::filesystem::path file = dir / "config.json";
    auto overlay_at = [&](int x, int y) {
        auto settings = json::parse(std::filesystem::exists(file) ? read_file(file) : "");
        return settings.ok() && settings->is_object() && settings->value("overlayX", 0) == x &&
               settings->value("overlayY", 0) == y;
    };
    ASSERT_TRUE(run_tool({"xdotool", "search", "--name", "^Flash Timer Overlay$", "windowmove", "200", "150"}));
    ASSERT_TRUE(program.wait_logged("Saving overlay geometry: x=200, y=150, w=260, h=160", seconds(30))) << program.log();
    ASSERT_TRUE(wait_until([&] { return overlay_at(200, 150); }, seconds(10))) << read_file(file);

    const pid_t pid = program.program_pid(seconds(10));
    ASSERT_GT(pid, 0);

    // The tray host on the program's session bus, and the menu's Quit.
    std::unique_ptr<GDBusConnection, BusUnref> bus;
    std::optional<TrayWatcher> watcher;
    std::string menu;
    int quit_item = -1;
    if (c.how == Quit::Tray) {
        const std::string address = process_env(pid, "DBUS_SESSION_BUS_ADDRESS");
        ASSERT_FALSE(address.empty());
        GError* error = nullptr;
        bus.reset(g_dbus_connection_new_for_address_sync(
            address.c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error));
        ASSERT_TRUE(bus) << (error ? error->message : "");
        watcher.emplace(bus.get());
        ASSERT_TRUE(watcher->ready());
        ASSERT_TRUE(serve_bus_until([&] { return watcher->registered(); }, seconds(30))) << program.log();
        menu = item_property(bus.get(), *watcher, "Menu");
        ASSERT_FALSE(menu.empty());
        std::vector<std::pair<int, std::string>> items;
        ASSERT_TRUE(serve_bus_until(
            [&] {
                items = menu_items(bus.get(), *watcher, menu);
                return items.size() >= 2;
            },
            seconds(10)));
        for (const auto& [id, label] : items)
            if (label == "Quit") quit_item = id;
        ASSERT_GE(quit_item, 0);
    }

    // Two requests in flight to peers that never answer.
    server.clear_requests();
    ask = true;
    ASSERT_TRUE(serve_bus_until([&] { return recorded(server, lookup_path) && recorded(server, tier_list_path); },
                                seconds(20)))
        << program.log();

    // The overlay moved half a second before the quit (its save comes a second after the move).
    ASSERT_TRUE(run_tool({"xdotool", "search", "--name", "^Flash Timer Overlay$", "windowmove", "321", "234"}));
    const auto moved = std::chrono::steady_clock::now();
    std::optional<std::pair<int, int>> place;
    ASSERT_TRUE(wait_until([&] { return (place = window_place(display, kOverlayTitle)) == std::pair{321, 234}; },
                           milliseconds(400)))
        << (place ? std::to_string(place->first) + "," + std::to_string(place->second) : "not mapped") << "\n"
        << program.log();
    serve_bus_until([&] { return std::chrono::steady_clock::now() - moved >= milliseconds(100); }, seconds(5));
    // Alt+` pressed again and again from 0.4 s before the quit on: the hotkey dispatch is waiting for the host's
    // answers as the program stops.
    const pid_t keys = start_tool({"xdotool", "key", "--repeat", "1000", "--delay", "0", "alt+grave"});
    ASSERT_GT(keys, 0);
    struct ReapKeys {
        pid_t pid;
        ~ReapKeys() { tool_succeeded(pid); }
    } reap_keys{keys};
    serve_bus_until([&] { return std::chrono::steady_clock::now() - moved >= milliseconds(500); }, seconds(5));

    const auto quit_at = std::chrono::steady_clock::now();
    const auto quit_wall = std::chrono::system_clock::now();
    switch (c.how) {
        case Quit::Tray: ASSERT_TRUE(send_menu_event(bus.get(), *watcher, menu, quit_item)); break;
        case Quit::Term: ASSERT_EQ(kill(pid, SIGTERM), 0); break;
        case Quit::Int: ASSERT_EQ(kill(pid, SIGINT), 0); break;
    }
    const std::optional<int> status = program.wait_exit(scaled(seconds(30)));
    const long long took =
        std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - quit_at).count();
    const long long limit = milliseconds(scaled(kQuitLimit)).count();
    const std::string log = program.log();
    std::printf("%s: exited %lld ms after the quit at %s (limit %lld ms)\n", c.name, took,
                log_time(quit_wall).c_str(), limit);
    RecordProperty("quit_ms", static_cast<int>(took));

    ASSERT_TRUE(status) << "still running " << took << " ms after the quit\n" << log;
    EXPECT_TRUE(WIFEXITED(*status)) << *status << "\n" << log;
    EXPECT_EQ(WEXITSTATUS(*status), 0) << log;
    EXPECT_LE(took, limit) << log;
    for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
        EXPECT_EQ(log.find(report), std::string::npos) << report << "\n" << log;
    // The commands that waited on the peers were answered before the end.
    EXPECT_NE(log.find("Command answered command=lookup_player ok=false"), std::string::npos) << log;
    EXPECT_NE(log.find("Command answered command=get_tier_list ok=false"), std::string::npos) << log;

    // The settings: the whole file, with the first place, or the second when its save ran; no save cut short beside
    // it.
    const bool saved = program.logged("Saving overlay geometry: x=321, y=234");
    std::printf("%s: the second move's save %s\n", c.name, saved ? "ran" : "did not run");
    const std::string text = read_file(file);
    auto settings = json::parse(text);
    ASSERT_TRUE(settings.ok()) << text;
    ASSERT_TRUE(settings->is_object()) << text;
    EXPECT_TRUE(overlay_at(200, 150) || (saved && overlay_at(321, 234))) << text;
    for (const std::string& name : names_in(dir)) EXPECT_FALSE(name.starts_with("config.json.tmp-")) << name;
}

INSTANTIATE_TEST_SUITE_P(Quit, QuitWhileBusy,
                         ::testing::Values(QuitCase{"tray", Quit::Tray}, QuitCase{"sigterm", Quit::Term},
                                           QuitCase{"sigint", Quit::Int}),
                         [](const ::testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavrix::test
