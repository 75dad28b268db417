// The Flash-timer overlay of the real program (the test build of the host) on the test's own X display (Xvfb): moved by
// the window system, its new place reaches config.json through the program's window events, one second after the
// move.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "game_program.hpp"
#include "json/document.hpp"
#include "own_screen.hpp"

namespace tavrix::test {
namespace {

constexpr const char* kPageScript = R"js(
if (label === 'main' && window.tavrix) window.tavrix.core.invoke('start_monitoring', {puuid: 'me-puuid', platform: 'euw'});
)js";

TEST(OverlayWindow, AMovedOverlayIsSavedToTheSettings) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (Xvfb)";
    for (const char* tool : {"xdotool", "dbus-run-session"})
        if (!have_tool(tool)) GTEST_SKIP() << tool << " is missing";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // Windows of other programs may go between listing and reading them: not a reason to exit.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });

    FakeServer server;
    serve_running_game(server, ten_players());
    GameProgram program(server, kPageScript, "overlay-geometry");
    ASSERT_TRUE(wait_until([&] { return window_mapped(display, "Flash Timer Overlay"); }, std::chrono::seconds(90)))
        << program.log();
    ASSERT_TRUE(program.wait_logged("Creating overlay window at (100, 100) size (260 x 160)", std::chrono::seconds(10)));

    ASSERT_TRUE(run_tool({"xdotool", "search", "--name", "^Flash Timer Overlay$", "windowmove", "321", "234"}));
    ASSERT_TRUE(program.wait_logged("Saving overlay geometry: x=321, y=234, w=260, h=160", std::chrono::seconds(30)))
        << program.log();
    // The file is written right after that line.
    const std::filesystem::path file = program.home() / "app" / "config.json";
    std::string text;
    const bool written = wait_until(
        [&] {
            text = std::filesystem::exists(file) ? read_file(file) : "";
            auto saved = json::parse(text);
            return saved.ok() && saved->is_object() && saved->value("overlayX", 0) == 321;
        },
        std::chrono::seconds(10));
    ASSERT_TRUE(written) << text;
    auto saved = json::parse(text);
    EXPECT_EQ((*saved)["overlayY"], 234);
    EXPECT_EQ((*saved)["overlayWidth"], 260);
    EXPECT_EQ((*saved)["overlayHeight"], 160);
    XCloseDisplay(display);
}

// At scale 2 the overlay's physical size is halved and truncated: 401 x 163 pixels are 200 x 81, not GTK's rounded-up
// logical size.
TEST(OverlayWindow, AResizedOverlayAtScaleTwoIsSavedInTruncatedLogicalPixels) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (Xvfb)";
    for (const char* tool : {"xdotool", "dbus-run-session"})
        if (!have_tool(tool)) GTEST_SKIP() << tool << " is missing";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });

    FakeServer server;
    serve_running_game(server, ten_players());
    GameProgram program(server, kPageScript, "overlay-geometry-scale-2", {"GDK_SCALE=2"});
    ASSERT_TRUE(wait_until([&] { return window_mapped(display, "Flash Timer Overlay"); }, std::chrono::seconds(90)))
        << program.log();
    ASSERT_TRUE(program.wait_logged("Creating overlay window at (100, 100) size (260 x 160)", std::chrono::seconds(10)));

    ASSERT_TRUE(run_tool({"xdotool", "search", "--name", "^Flash Timer Overlay$", "windowsize", "401", "163"}));
    ASSERT_TRUE(program.wait_logged("Saving overlay geometry: x=100, y=100, w=200, h=81", std::chrono::seconds(30)))
        << program.log();
    const std::filesystem::path file = program.home() / "app" / "config.json";
    std::string text;
    const bool written = wait_until(
        [&] {
            text = std::filesystem::exists(file) ? read_file(file) : "";
            auto saved = json::parse(text);
            return saved.ok() && saved->is_object() && saved->value("overlayWidth", 0) == 200;
        },
        std::chrono::seconds(10));
    ASSERT_TRUE(written) << text;
    auto saved = json::parse(text);
    EXPECT_EQ((*saved)["overlayHeight"], 81);
    EXPECT_EQ((*saved)["overlayX"], 100);
    EXPECT_EQ((*saved)["overlayY"], 100);
    XCloseDisplay(display);
}

}  // namespace
}  // namespace tavrix::test
