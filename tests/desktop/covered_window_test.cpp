// The main window of the real program (the test build of the host) on the test's own X display (Xvfb), under a plain
// window of another program: covered whole, its page is hidden and draws no frame (its animations stand still);
// uncovered, the page is visible and on the screen again at once and takes keys as before; a window that leaves a
// strip of it in view changes nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "desktop/host_process.hpp"
#include "desktop/plain_window.hpp"
#include "support/files.hpp"
#include "own_screen.hpp"

namespace tavrix::test {
namespace {

// The main page reports each second "e2e-report:tick=N,state=VISIBILITY,frames=F", F the animation frames drawn
// since the last report; and on each change of visibility "e2e-report:vis=STATE,hidden-frames=H", H the frames
// drawn while the document was hidden. The name field has the page's focus and reports its text as typed:
// "e2e-report:typed=TEXT".
constexpr const char* kPageScript = R"js(
if (label === 'main' && window.tavrix) {
  const say = (text) => window.tavrix.core.invoke('e2e-report:' + text).catch(() => {});
  const field = () => {
    const input = document.getElementById('input-game-name');
    input.addEventListener('input', () => say('typed=' + input.value));
    input.focus();
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', field); else field();
  let frames = 0, hiddenFrames = 0, tick = 0;
  const frame = () => {
    ++frames;
    if (document.visibilityState === 'hidden') ++hiddenFrames;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  document.addEventListener('visibilitychange', () => say('vis=' + document.visibilityState + ',hidden-frames=' + hiddenFrames));
  setInterval(() => {
    say('tick=' + (++tick) + ',state=' + document.visibilityState + ',frames=' + frames);
    frames = 0;
  }, 1000);
}
)js";

struct Tick {
    int n = 0;
    std::string state;
    int frames = 0;
};

// The frames drawn in all of `ticks`: a starved machine can draw none in some second, a hidden view draws none at
// all.
int frames_of(const std::vector<Tick>& ticks) {
    int n = 0;
    for (const Tick& t : ticks) n += t.frames;
    return n;
}

std::vector<Tick> ticks(const std::string& log) {
    std::vector<Tick> out;
    static const std::regex re(R"(e2e-report:tick=(\d+),state=(\w+),frames=(\d+))");
    for (std::sregex_iterator it(log.begin(), log.end(), re), end; it != end; ++it)
        out.push_back({std::stoi((*it)[1]), (*it)[2], std::stoi((*it)[3])});
    return out;
}

int last_tick(const std::string& log) {
    const std::vector<Tick> all = ticks(log);
    return all.empty() ? 0 : all.back().n;
}

// The share of pixels that differ (beyond a tenth of the range) between two pictures of one size.
std::optional<double> difference(const std::filesystem::path& a, const std::filesystem::path& b) {
    const std::string out = shell_output("compare -metric AE -fuzz 10% '" + a.string() + "' '" + b.string() +
                                         "' null: 2>&1");
    const std::string size = shell_output("identify -format '%w %h' '" + a.string() + "' 2>/dev/null");
    int w = 0, h = 0;
    if (out.empty() || std::sscanf(size.c_str(), "%d %d", &w, &h) != 2 || w * h == 0) return std::nullopt;
    return std::stod(out) / (static_cast<double>(w) * h);
}

bool save_picture(const std::string& window, const std::filesystem::path& file) {
    std::filesystem::remove(file);
    shell_output("import -window " + window + " '" + file.string() + "' 2>/dev/null");
    return std::filesystem::exists(file) && std::filesystem::file_size(file) > 0;
}

class CoveredWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (Xvfb)";
        for (const char* tool : {"xdotool", "dbus-run-session", "import", "convert", "compare"})
            if (shell_output(std::string("command -v ") + tool).empty()) GTEST_SKIP() << tool << " is missing";
        write_file(home_.path() / "page.js", kPageScript);
        // A log of its own: the cases run side by side.
        const std::string log = std::string("covered-window-") +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
        host_.emplace(TAVRIX_TEST_HOST, home_.path(), std::filesystem::path(TAVRIX_ARTIFACTS_DIR) / log,
                      server_, std::vector<std::string>{"--page-script", (home_.path() / "page.js").string()});
        ASSERT_TRUE(host_->started());
        ASSERT_TRUE(wait_until([&] { return !(main_ = HostProcess::window("Tavrix")).empty(); }, std::chrono::seconds(90)))
            << host_->log();
        // Drawing, visible, animating.
        ASSERT_TRUE(wait_until([&] {
            const std::vector<Tick> all = ticks(host_->log());
            return all.size() >= 2 && all.back().state == "visible" && all.back().frames > 0;
        }, std::chrono::seconds(90))) << host_->log();
    }

    // Waits until `count` more ticks than `after` have been reported; those ticks.
    std::vector<Tick> ticks_after(int after, int count) {
        std::vector<Tick> out;
        wait_until([&] {
            out.clear();
            for (const Tick& t : ticks(host_->log()))
                if (t.n > after) out.push_back(t);
            return static_cast<int>(out.size()) >= count;
        }, std::chrono::seconds(60));
        return out;
    }

    FakeServer server_;
    TempDir home_{"tavrix-covered-window"};
    std::optional<HostProcess> host_;
    std::string main_;
};

constexpr unsigned long kMagenta = 0xFF00FF;

TEST_F(CoveredWindow, CoveredWholeThePageIsHiddenAndUncoveredItIsDrawnAgain) {
    const std::filesystem::path before = home_.path() / "before.png", after = home_.path() / "after.png";
    ASSERT_TRUE(save_picture(main_, before));
    ASSERT_EQ(share_of(before, "#FF00FF"), 0.0);

    {
        PlainWindow game(0, 0, 1920, 1080, kMagenta);
        ASSERT_TRUE(wait_until([&] { return host_->logged("e2e-report:vis=hidden"); }, std::chrono::seconds(30)))
            << "the covered page stayed visible\n" << host_->log();
        // Hidden, it draws nothing: every tick while covered reports no frame.
        const int at = last_tick(host_->log());
        const std::vector<Tick> covered = ticks_after(at + 1, 3);  // the first counts frames from before
        ASSERT_EQ(covered.size(), 3u) << host_->log();
        for (const Tick& t : covered) {
            EXPECT_EQ(t.state, "hidden") << "tick " << t.n;
            EXPECT_EQ(t.frames, 0) << "tick " << t.n;
        }

        game.move(-4000, 0);
        ASSERT_TRUE(wait_until([&] { return host_->logged("e2e-report:vis=visible"); }, std::chrono::seconds(30)))
            << "the uncovered page stayed hidden\n" << host_->log();
    }
    EXPECT_TRUE(host_->logged("e2e-report:vis=visible,hidden-frames=0")) << host_->log();

    // On the screen again: the page's pixels, not the covering window's.
    std::optional<double> magenta, changed;
    const bool drawn = wait_until([&] {
        if (!save_picture(main_, after)) return false;
        magenta = share_of(after, "#FF00FF");
        changed = difference(before, after);
        return magenta == 0.0 && changed && *changed < 0.02;
    }, std::chrono::seconds(30));
    EXPECT_TRUE(drawn) << "magenta share " << magenta.value_or(-1) << ", changed share " << changed.value_or(-1);

    // And it animates again.
    const std::vector<Tick> shown = ticks_after(last_tick(host_->log()) + 1, 2);
    ASSERT_EQ(shown.size(), 2u);
    for (const Tick& t : shown) EXPECT_EQ(t.state, "visible") << "tick " << t.n;
    EXPECT_GE(frames_of(shown), static_cast<int>(shown.size())) << "a frame a second at the least";
    EXPECT_FALSE(host_->exited()) << host_->log();
}

// Typing reaches the page's field again once the window is uncovered (the view has the window's keyboard focus
// back).
TEST_F(CoveredWindow, UncoveredTheViewHasTheKeyboardAgain) {
    ASSERT_EQ(shell_output("xdotool windowfocus --sync " + main_ + " && echo done"), "done\n");
    ASSERT_EQ(shell_output("xdotool type --delay 50 ab && echo done"), "done\n");
    ASSERT_TRUE(wait_until([&] { return host_->logged("e2e-report:typed=ab"); }, std::chrono::seconds(30))) << host_->log();
    {
        PlainWindow game(0, 0, 1920, 1080, kMagenta);
        ASSERT_TRUE(wait_until([&] { return host_->logged("e2e-report:vis=hidden"); }, std::chrono::seconds(30)));
        game.move(-4000, 0);
        ASSERT_TRUE(wait_until([&] { return host_->logged("e2e-report:vis=visible"); }, std::chrono::seconds(30)));
    }
    ASSERT_EQ(shell_output("xdotool type --delay 50 cd && echo done"), "done\n");
    EXPECT_TRUE(wait_until([&] { return host_->logged("e2e-report:typed=abcd"); }, std::chrono::seconds(30)))
        << "keys typed after the window was uncovered were lost\n" << host_->log();
}

// The main window is 1400 by 900 at (260, 90) on the 1920 by 1080 screen: the bottom 30 rows stay in view, and a
// second window beside it does not cover them.
TEST_F(CoveredWindow, AWindowThatLeavesAStripInViewChangesNothing) {
    PlainWindow game(0, 0, 1920, 960, kMagenta);
    PlainWindow side(0, 960, 200, 120, kMagenta, "side");
    // The ticks reported after both windows are up (one tick for the page to have seen them).
    const std::vector<Tick> partly = ticks_after(last_tick(host_->log()) + 1, 3);
    ASSERT_EQ(partly.size(), 3u) << host_->log();
    for (const Tick& t : partly) EXPECT_EQ(t.state, "visible") << "tick " << t.n;
    EXPECT_GE(frames_of(partly), static_cast<int>(partly.size())) << "a frame a second at the least";
    EXPECT_FALSE(host_->logged("e2e-report:vis=")) << host_->log();
}

}  // namespace
}  // namespace tavrix::test
