// The overlays and the post-game page in the real program (the test build of the host) on the test's own X display
// (Xvfb), in a whole fake game: the monitor, started from the main window, finds the game on the game client,
// opens the five overlays, whose pages show the game; when the game client stops answering, the overlays go and,
// once the match is found, the post-game window shows the scores. Each small window reports what it shows (a
// page script of the test); pictures of every window go to the build's artifacts folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "host_process.hpp"
#include "overlay_game.hpp"
#include "own_screen.hpp"

namespace tavrix::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kArtifacts = TAVRIX_ARTIFACTS_DIR;

// The latest report of a window: the text after "e2e-report:LABEL=" up to the end of its log line.
std::string last_report(const std::string& log, const std::string& label) {
    const std::string key = "command=e2e-report:" + label + "=";
    const std::size_t at = log.rfind(key);
    if (at == std::string::npos) return {};
    const std::size_t from = at + key.size();
    std::size_t end = log.find(" ok=", from);
    const std::size_t line = log.find('\n', from);
    if (end == std::string::npos || (line != std::string::npos && line < end)) end = line;
    return log.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

bool reported(const HostProcess& host, const std::string& label, const std::string& text) {
    return last_report(host.log(), label).find(text) != std::string::npos;
}

TEST(OverlaysEndToEnd, AWholeGameOpensTheOverlaysThenThePostGameWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (Xvfb)";
    for (const char* tool : {"xdotool", "import", "dbus-run-session"})
        if (shell_output(std::string("command -v ") + tool).empty()) GTEST_SKIP() << tool << " is missing";

    OverlayGame game;
    TempDir home("tavrix-overlays-e2e");
    game.prepare(home.path(), kStartMonitor + kReportPages);
    // The test host also writes the commands' answers, as the in-game benchmark's floor takes them.
    std::vector<std::string> args = game.host_args(home.path());
    args.insert(args.end(), {"--answers-to", (home.path() / "answers").string()});
    HostProcess host(TAVRIX_TEST_HOST, home.path(), kArtifacts / "overlays-e2e.log", game.server, args);
    ASSERT_TRUE(host.started());

    // What each overlay shows of the game.
    const std::vector<std::pair<std::string, std::string>> shown = {
        {"overlay", "Zed|READY|Darius|No Flash|Annie|CI|READY|Thresh|READY|Caitlyn|READY"},
        {"skill-overlay", "Ahri|Q>E>W|1|Q|2|E|3|W"},
        {"skill-overlay", "Next:|E"},
        {"objective-overlay", "OBJECTIVES|\xF0\x9F\x90\x89|Dragon|2:30"},
        {"benchmark-overlay", "BENCHMARKS|CS/min|7.4|+1.2|Gold/min|100.0|-300.0|KDA|7.0|+4.0"},
    };
    for (const auto& [label, text] : shown) {
        EXPECT_TRUE(wait_until([&] { return host.exited() || reported(host, label, text); }, 120s))
            << label << " shows [" << last_report(host.log(), label) << "], not [" << text << "]";
        ASSERT_FALSE(host.exited()) << host.log();
    }
    // The loading screen's cards come from the live-game command; until the program has it, the page waits.
    EXPECT_TRUE(wait_until([&] {
        return host.logged("command=get_live_game ok=true") ? reported(host, "loading-insights", "LOADING SCREEN INSIGHTS|BLUE SIDE|Ahri|")
                                                            : reported(host, "loading-insights", "Loading game data...");
    }, 120s)) << "loading-insights shows [" << last_report(host.log(), "loading-insights") << "]";
    // The answers the pages drew from, whole.
    const std::vector<std::pair<std::string, std::string>> answers = {
        {"get_flash_timers", R"("championName":"Zed")"},
        {"get_live_objectives", R"("EventName":"DragonKill")"},
        {"get_settings", R"("overlayEnabled":true)"},
        {"get_skill_recommendation", R"("maxOrder":"Q>E>W")"},
    };
    for (const auto& [command, text] : answers) {
        const fs::path file = home.path() / "answers" / (command + ".json");
        const std::string answer = fs::exists(file) ? read_file(file) : std::string();
        EXPECT_NE(answer.find(text), std::string::npos) << command << " answered [" << answer << "]";
        EXPECT_TRUE(json::parse(answer).ok()) << command << " answered [" << answer << "]";
    }
    for (const OverlayWindow& w : kOverlayWindows) {
        EXPECT_FALSE(HostProcess::window(w.title).empty()) << w.title;
        const auto shot = HostProcess::screenshot(w.title, kArtifacts / (std::string("overlays-") + w.label + ".png"), 1500);
        EXPECT_GT(shot.bytes, 1500u) << w.title << " stays blank";
        EXPECT_EQ(shot.undrawn, 0.0) << w.title << " is partly undrawn";
    }

    // The game ends: the overlays go (the Flash timers' window is hidden), then the scores come.
    game.end();
    for (const OverlayWindow& w : kOverlayWindows)
        EXPECT_TRUE(wait_until([&] { return HostProcess::window(w.title).empty(); }, 120s)) << w.title << " stays open";
    EXPECT_TRUE(wait_until([&] { return host.exited() || reported(host, "postgame", "|#1|"); }, 180s)) << host.log();
    ASSERT_FALSE(host.exited()) << host.log();
    const auto postgame_shot = HostProcess::screenshot(kPostgameWindow.title, kArtifacts / "overlays-postgame.png", 20000);
    EXPECT_GT(postgame_shot.bytes, 20000u);
    EXPECT_EQ(postgame_shot.undrawn, 0.0);
    const std::string rankings = last_report(host.log(), "postgame");
    for (const char* text : {"|#1|", "|#10|", "|MVP|", "|SVP|", " dmg|", " vis|"})
        EXPECT_NE(rankings.find(text), std::string::npos) << text << " in " << rankings;
    EXPECT_TRUE(host.logged("Command answered command=get_postgame_scores ok=true")) << host.log();
}

}  // namespace
}  // namespace tavrix::test
