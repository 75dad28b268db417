// The global hotkeys in the real program (the test build of the host) on the X display of xvfb-run, with a fake
// game client on the game's fixed address and the fake Riot and Data Dragon servers. A page script starts the
// monitor and reports the Flash timers' states as it polls get_flash_timers. xdotool types into a window of this
// test that has the keyboard focus: Alt+1 starts timer 0 and still reaches that window; Alt+` hides the overlay
// and shows it again.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../game_monitor/game_documents.hpp"
#include "game_client/live_client_hooks.hpp"
#include "support/fake_server.hpp"
#include "support/files.hpp"
#include "support/test_ca.hpp"
#include "tavrix/build_config.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace tavrix::test {
namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = SteadyClock::now() + limit;
    while (SteadyClock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

bool run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether a top-level window with this title is mapped.
bool mapped(Display* d, const std::string& title) {
    Window root = DefaultRootWindow(d), parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &n)) return false;
    bool found = false;
    for (unsigned int i = 0; i < n && !found; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
        XTextProperty p;
        if (XGetWMName(d, children[i], &p) && p.value) {
            found = title == reinterpret_cast<const char*>(p.value);
            XFree(p.value);
        }
    }
    if (children) XFree(children);
    return found;
}

// A plain window of the test that takes the keyboard focus and records the keys that reach it.
struct FocusedWindow {
    Display* d = XOpenDisplay(nullptr);
    Window w = 0;
    FocusedWindow() {
        if (!d) return;
        w = XCreateSimpleWindow(d, DefaultRootWindow(d), 1500, 800, 200, 100, 0, 0, 0xffffff);
        XStoreName(d, w, "focused-test-window");
        XSelectInput(d, w, KeyPressMask | StructureNotifyMask);
        XMapRaised(d, w);
        XEvent e;
        do XNextEvent(d, &e);
        while (e.type != MapNotify);
        focus();
    }
    ~FocusedWindow() {
        if (d) XCloseDisplay(d);
    }
    void focus() {
        XSetInputFocus(d, w, RevertToParent, CurrentTime);
        XSync(d, False);
    }
    // The keys pressed in this window so far, as "keysym" or "keysym+alt".
    std::vector<std::string> presses() {
        XSync(d, False);
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type != KeyPress) continue;
            const char* name = XKeysymToString(XLookupKeysym(&e.xkey, 0));
            seen.push_back(std::string(name ? name : "?") + ((e.xkey.state & Mod1Mask) ? "+alt" : ""));
        }
        return seen;
    }
    std::vector<std::string> seen;
};

constexpr const char* kPageScript = R"js(
if (label !== 'main' || !window.tavrix) return;
const report = (text) => window.tavrix.core.invoke('e2e-report:' + text).catch(() => {});
window.tavrix.core.invoke('start_monitoring', {puuid: 'me-puuid', platform: 'euw'}).then(() => {
  let last = '';
  setInterval(() => {
    window.tavrix.core.invoke('get_flash_timers').then((timers) => {
      const now = 'timers=' + timers.map((t) => t.championName + ':' + t.state).join(',');
      if (now !== last) { last = now; report(now); }
    }).catch(() => {});
  }, 100);
});
)js";

TEST(GlobalHotkeys, InTheRealProgramWhileAnotherWindowHasTheFocus) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (xvfb-run)";
    for (const char* tool : {"xdotool", "dbus-run-session"})
        if (!run({"sh", "-c", std::string("command -v ") + tool + " >/dev/null"})) GTEST_SKIP() << tool << " is missing";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });

    // A game runs on this computer; the Riot side has the players.
    FakeServer server;
    const std::vector<Player> players = ten_players();
    const std::string ddragon = host_of_url(build::kDdragonBase);
    const std::string platform_host = "euw1." + std::string(build::kRiotBaseDomain);
    server.route(kLiveHost, kLivePath, {Reply::json(live_document(players))});
    server.route(ddragon, "/api/versions.json", {Reply::json(R"(["14.10.1"])")});
    server.route(ddragon, "/cdn/14.10.1/data/en_US/champion.json", {Reply::json(champion_table(players))});
    server.route(ddragon, "/cdn/14.10.1/data/en_US/summoner.json", {Reply::json(kSpellTable)});
    server.route(platform_host, "/lol/spectator/v5/active-games/by-summoner/" + kMe, {Reply::status(404)});

    TempDir home("tavrix-hotkeys");
    for (const char* dir : {"data", "config", "state", "cache", "runtime", "app"}) fs::create_directories(home.path() / dir);
    fs::permissions(home.path() / "runtime", fs::perms::owner_all);
    write_file(home.path() / "page.js", kPageScript);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        if (v.starts_with("HOME=") || v.starts_with("XDG_") || v.starts_with("TAVRIX_") || v.starts_with("DBUS_")) continue;
        env.push_back(v);
    }
    env.push_back("HOME=" + home.path().string());
    for (const auto& [var, dir] : {std::pair{"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "config"},
                                    {"XDG_STATE_HOME", "state"}, {"XDG_CACHE_HOME", "cache"}, {"XDG_RUNTIME_DIR", "runtime"}})
        env.push_back(std::string(var) + "=" + (home.path() / dir).string());
    env.push_back("TAVRIX_LOG=tavrix=debug,warn");
    env.push_back("NO_COLOR=1");
    env.push_back("NO_AT_BRIDGE=1");
    std::vector<char*> envp;
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);

    std::vector<std::string> args = {"dbus-run-session", "--", TAVRIX_TEST_HOST, "--data-dir", (home.path() / "app").string(),
                                     "--riot-key", "RGAPI-00000000-0000-0000-0000-000000000000", "--ca-file",
                                     server.ca_file(), "--page-script", (home.path() / "page.js").string(),
                                     "--connect-to", live_client_to(server.port())};
    for (const std::string& c : server.test_hooks().connect_to) {
        args.push_back("--connect-to");
        args.push_back(c);
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const fs::path log = fs::path(TAVRIX_ARTIFACTS_DIR) / "hotkeys-e2e.log";
    fs::create_directories(log.parent_path());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawnp(&pid, "dbus-run-session", &actions, &attr, argv.data(), envp.data()), 0);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    struct Stop {
        pid_t pid;
        ~Stop() {
            kill(-pid, SIGTERM);
            for (int i = 0; i < 100 && waitpid(pid, nullptr, WNOHANG) != pid; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            kill(-pid, SIGKILL);
            waitpid(pid, nullptr, WNOHANG);
        }
    } stop{pid};
    auto logged = [&](const std::string& text) { return read_file(log).find(text) != std::string::npos; };

    // The monitor found the game: the overlay is up and the enemies' timers are ready.
    const std::string ready = "command=e2e-report:timers=Zed:ready,Darius:ready,Annie:ready,Thresh:ready,Caitlyn:ready";
    ASSERT_TRUE(wait_until([&] { return logged(ready); }, std::chrono::seconds(90))) << read_file(log);
    ASSERT_TRUE(wait_until([&] { return mapped(display, "Flash Timer Overlay"); }, std::chrono::seconds(20)));

    FocusedWindow focused;
    ASSERT_NE(focused.d, nullptr);
    focused.focus();

    // Alt+1 starts Zed's timer (sent again until the key source listens; a running timer ignores repeats).
    const std::string running = "command=e2e-report:timers=Zed:running,Darius:ready";
    for (int attempt = 0; attempt < 20 && !logged(running); ++attempt) {
        ASSERT_TRUE(run({"xdotool", "key", "alt+1"}));
        wait_until([&] { return logged(running); }, std::chrono::milliseconds(1000));
    }
    EXPECT_TRUE(logged(running)) << read_file(log);
    const std::vector<std::string> keys = focused.presses();
    EXPECT_NE(std::find(keys.begin(), keys.end(), "1+alt"), keys.end()) << ::testing::PrintToString(keys);

    // Alt+` hides the overlay and shows it again; the key reaches the focused window each time.
    ASSERT_TRUE(run({"xdotool", "key", "alt+grave"}));
    EXPECT_TRUE(wait_until([&] { return !mapped(display, "Flash Timer Overlay"); }, std::chrono::seconds(10)));
    ASSERT_TRUE(run({"xdotool", "key", "alt+grave"}));
    EXPECT_TRUE(wait_until([&] { return mapped(display, "Flash Timer Overlay"); }, std::chrono::seconds(10)));
    const std::vector<std::string> later = focused.presses();
    EXPECT_EQ(std::count(later.begin(), later.end(), "grave+alt"), 2) << ::testing::PrintToString(later);
    XCloseDisplay(display);
}

}  // namespace
}  // namespace tavrix::test
