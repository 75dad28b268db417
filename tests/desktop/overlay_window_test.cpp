// The Flash-timer overlay of the real program (the test build of the host) on the test's own X display (Xvfb): moved by
// the window system, its new place reaches config.json through the program's window events, one second after the
// move.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "game_program.hpp"
#include "json/document.hpp"
#include "own_screen.hpp"

namespace tavrix::test {
namespace {

constexpr const char* kPageScript = R"js(
if (label === 'main' && window.tavrix) window.tavrix.core.invoke('start_monitoring', {puuid: 'me-puuid', platform: 'euw'});
)js";

// One window operation on the overlay of a program started with `env`, and the geometry it saves.
struct GeometryCase {
    const char* name;
    std::vector<std::string> env;
    std::vector<std::string> operation;  // xdotool's words after the window search
    const char* logged;
    int x, y, w, h;
};

void expect_saved_geometry(const GeometryCase& c) {
    SCOPED_TRACE(c.name);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // Windows of other programs may go between listing and reading them: not a reason to exit.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });

    FakeServer server;
    serve_running_game(server, ten_players());
    GameProgram program(server, kPageScript, c.name, c.env);
    ASSERT_TRUE(wait_until([&] { return window_mapped(display, "Flash Timer Overlay"); }, std::chrono::seconds(90)))
        << program.log();
    ASSERT_TRUE(program.wait_logged("Creating overlay window at (100, 100) size (260 x 160)", std::chrono::seconds(10)));

    std::vector<std::string> command{"xdotool", "search", "--name", "^Flash Timer Overlay$"};
    command.insert(command.end(), c.operation.begin(), c.operation.end());
    ASSERT_TRUE(run_tool(command));
    ASSERT_TRUE(program.wait_logged(c.logged, std::chrono::seconds(30))) << program.log();
    // The file is written right after that line.
    const std::filesystem::path file = program.home() / "app" / "config.json";
    std::string text;
    const bool written = wait_until(
        [&] {
            text = std::filesystem::exists(file) ? read_file(file) : "";
            auto saved = json::parse(text);
            return saved.ok() && saved->is_object() && saved->value("overlayX", 0) == c.x &&
                   saved->value("overlayWidth", 0) == c.w;
        },
        std::chrono::seconds(10));
    ASSERT_TRUE(written) << text;
    auto saved = json::parse(text);
    EXPECT_EQ((*saved)["overlayY"], c.y);
    EXPECT_EQ((*saved)["overlayHeight"], c.h);
    XCloseDisplay(display);
}

bool can_run() {
    if (!std::getenv("DISPLAY")) return false;
    for (const char* tool : {"xdotool", "dbus-run-session"})
        if (!have_tool(tool)) return false;
    return true;
}

TEST(OverlayWindow, AMovedOverlayIsSavedToTheSettings) {
    if (!can_run()) GTEST_SKIP() << "needs an X display (Xvfb), xdotool and dbus-run-session";
    expect_saved_geometry({"overlay-geometry", {}, {"windowmove", "321", "234"},
                           "Saving overlay geometry: x=321, y=234, w=260, h=160", 321, 234, 260, 160});
}

// At scale 2 the overlay's physical size is halved and truncated: 401 x 163 pixels are 200 x 81, not GTK's rounded-up
// logical size.
TEST(OverlayWindow, AResizedOverlayAtScaleTwoIsSavedInTruncatedLogicalPixels) {
    if (!can_run()) GTEST_SKIP() << "needs an X display (Xvfb), xdotool and dbus-run-session";
    expect_saved_geometry({"overlay-geometry-scale-2", {"GDK_SCALE=2"}, {"windowsize", "401", "163"},
                           "Saving overlay geometry: x=100, y=100, w=200, h=81", 100, 100, 200, 81});
}

}  // namespace
}  // namespace tavrix::test
