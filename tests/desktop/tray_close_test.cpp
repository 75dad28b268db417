// Closing the main window of the real program (the test build of the host) on a session bus without a tray host
// (dbus-run-session starts one with no StatusNotifier watcher, as on a stock GNOME desktop): with the default
// settings (minimize to tray) the program ends, exit code 0, once the Flash overlay's new place is in config.json.
// (With a tray host the close hides the window and the tray's Show brings it back: e2e_test.cpp.)
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host_process.hpp"
#include "json/document.hpp"
#include "overlay_game.hpp"
#include "own_screen.hpp"
#include "session_spawn.hpp"
#include "support/time_scale.hpp"

// After the project's headers: Xlib's macros (None, Bool, Status) would break them.
#include <X11/Xlib.h>

namespace tavrix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The test host in a session of its own, until it exits; its exit status is kept.
class SessionProgram {
public:
    SessionProgram(const fs::path& home, const fs::path& log, const FakeServer& server, std::vector<std::string> extra)
        : log_(log) {
        for (const char* dir : {"data", "config", "state", "cache", "runtime", "app"})
            fs::create_directories(home / dir);
        fs::permissions(home / "runtime", fs::perms::owner_all);
        fs::create_directories(log.parent_path());
        std::vector<std::string> args = {TAVRIX_TEST_HOST, "--data-dir", (home / "app").string(), "--riot-key",
                                         "RGAPI-00000000-0000-0000-0000-000000000000", "--ca-file", server.ca_file()};
        for (const std::string& c : server.test_hooks().connect_to) args.insert(args.end(), {"--connect-to", c});
        args.insert(args.end(), extra.begin(), extra.end());
        started_ = spawn_in_session(pid_, log_, args, session_env(home, "tavrix=debug,warn")) == 0;
    }
    ~SessionProgram() {
        if (!started_ || ended()) return;
        kill(-pid_, SIGTERM);
        if (!wait_until([&] { return ended(); }, 10s)) kill(-pid_, SIGKILL);
        wait_until([&] { return ended(); }, 5s);
    }
    SessionProgram(const SessionProgram&) = delete;
    SessionProgram& operator=(const SessionProgram&) = delete;

    bool started() const { return started_; }
    bool ended() {
        if (!reaped_ && waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
        return reaped_;
    }
    int status() const { return status_; }
    std::string log() const { return fs::exists(log_) ? read_file(log_) : std::string(); }
    bool logged(const std::string& text) const { return log().find(text) != std::string::npos; }

private:
    fs::path log_;
    pid_t pid_ = 0;
    bool started_ = false;
    bool reaped_ = false;
    int status_ = 0;
};

// The window manager's close of a window, as a click on its close button sends it.
void ask_to_close(Display* d, Window w) {
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = w;
    close.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &close);
    XFlush(d);
}

TEST(TrayClose, WithoutATrayHostClosingTheMainWindowEndsTheProgramWithTheSettingsSaved) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (Xvfb)";
    for (const char* tool : {"xdotool", "dbus-run-session"})
        if (shell_output(std::string("command -v ") + tool).empty()) GTEST_SKIP() << tool << " is missing";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });

    // A game, so that the Flash overlay is open (hidden overlays kept a program without a tray running before).
    OverlayGame game;
    TempDir home("tavrix-tray-close");
    game.prepare(home.path(), kStartMonitor);
    SessionProgram program(home.path(), fs::path(TAVRIX_ARTIFACTS_DIR) / "tray-close.log", game.server,
                           game.host_args(home.path()));
    ASSERT_TRUE(program.started());
    const auto overlay_shown = [&] { return program.ended() || !HostProcess::window("Flash Timer Overlay").empty(); };
    ASSERT_TRUE(wait_until(overlay_shown, scaled(120s))) << program.log();
    ASSERT_FALSE(program.ended()) << program.log();
    const std::string main = HostProcess::window("Tavrix");
    ASSERT_FALSE(main.empty()) << program.log();

    // The overlay moved, and the main window closed at once: well before the move's own save (a second later).
    const std::string overlay = HostProcess::window("Flash Timer Overlay");
    shell_output("xdotool windowmove " + overlay + " 333 222");
    ask_to_close(display, static_cast<Window>(std::stoul(main)));

    const bool ended = wait_until([&] { return program.ended(); }, scaled(30s));
    ASSERT_TRUE(ended) << "still running:\n" << program.log();
    EXPECT_TRUE(WIFEXITED(program.status())) << program.status();
    EXPECT_EQ(WEXITSTATUS(program.status()), 0) << program.log();
    EXPECT_TRUE(program.logged("No tray host on the session bus: closing the main window ends the program"))
        << program.log();
    EXPECT_TRUE(program.logged("Saving overlay geometry: x=333, y=222, w=260, h=160")) << program.log();
    auto saved = json::parse(read_file(home.path() / "app" / "config.json"));
    ASSERT_TRUE(saved.ok() && saved->is_object());
    EXPECT_EQ((*saved)["overlayX"], 333);
    EXPECT_EQ((*saved)["overlayY"], 222);
    XCloseDisplay(display);
}

}  // namespace
}  // namespace tavrix::test
