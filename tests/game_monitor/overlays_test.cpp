// The overlay windows against the headless host: creation from the stored geometry, the fallback without
// transparency, the secondary overlays, dismissal and the geometry save.
#include "game_monitor/overlays.hpp"

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "headless.hpp"
#include "logging/log.hpp"
#include "state/state.hpp"
#include "support/files.hpp"

namespace tavrix::game_monitor {
namespace {

using test::HeadlessHost;
using test::TempDir;
using Lines = std::vector<std::string>;

// Gives each test its own directory, runtime, state and host. The order of the members matters:
// state takes its path from dir, so dir is built first, and since members are destroyed in
// reverse, the directory outlasts the state that uses it.
struct Fixture {
    TempDir dir;
    rt::Runtime runtime{2};
    state::AppState state{dir.path() / "data", state::AppConfig{}};
    HeadlessHost host;

    template <class T>
    T run(Task<T> t) {
        // Blocks the test's thread until the task has ended, so the checks after a call see its
        // finished effects.
        return runtime.block_on(std::move(t));
    }
    void open_flash() { run(open_flash_overlay(*host.app, state)); }
    void save() { run(save_overlay_geometry(*host.app, state, runtime)); }
    state::AppConfig config() {
        // The state goes in as a parameter because parameters are kept in the coroutine's own
        // frame, while captures would live in the lambda object. The record is returned by value,
        // so a test can compare it after the read access has ended.
        return run([](state::AppState& s) -> Task<state::AppConfig> { co_return *co_await s.config.read(); }(state));
    }
    // Changes the live record only. Nothing is saved here, so config.json does not appear because
    // of this call.
    void set_stored(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
        run([](state::AppState& s, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) -> Task<void> {
            auto cfg = co_await s.config.write();
            cfg->overlayX = x;
            cfg->overlayY = y;
            cfg->overlayWidth = w;
            cfg->overlayHeight = h;
        }(state, x, y, w, h));
    }
    // Tells only that the file exists, so it proves a save just in a fixture where nothing was
    // written to config.json before.
    bool config_written() { return std::filesystem::exists(state.app_data_dir / "config.json"); }
};

TEST(FlashOverlay, CreatedFromTheStoredGeometryWithItsMinimum) {
    struct Case {
        std::int32_t w, h;
        int built_w, built_h;
        const char* log;
    };
    // Each side is limited by itself, to at least 200 x 80 and at most kMaxOverlaySide. So {-5,
    // 79} becomes 200 x 80, while {2147483647, 90} has only its width cut, to 8192. The log line
    // must show the limited size, not the stored one.
    const Case cases[] = {
        {260, 160, 260, 160, "Creating overlay window at (100, 100) size (260 x 160)"},
        {150, 60, 200, 80, "Creating overlay window at (100, 100) size (200 x 80)"},
        {400, 300, 400, 300, "Creating overlay window at (100, 100) size (400 x 300)"},
        {-5, 79, 200, 80, "Creating overlay window at (100, 100) size (200 x 80)"},
        {2147483647, 90, kMaxOverlaySide, 90, "Creating overlay window at (100, 100) size (8192 x 90)"},
    };
    for (const Case& c : cases) {
        // A new fixture for each case: with an overlay already open, the next call would only show
        // it and build nothing.
        Fixture f;
        f.set_stored(100, 100, c.w, c.h);
        log::Capture cap(log::Filter::default_filter(), false);
        f.open_flash();
        EXPECT_EQ(f.host.changes(), (Lines{"build overlay", "show overlay"})) << c.w;
        auto w = f.host.app->window("overlay");
        ASSERT_TRUE(w);
        EXPECT_EQ(w->options.inner_size, (host::Size{c.built_w, c.built_h}));
        // The minimum is also handed to the window, apart from the limit applied to the stored
        // size.
        EXPECT_EQ(w->options.min_inner_size, (host::Size{200, 80}));
        EXPECT_EQ(w->options.position, (host::Position{100, 100}));
        EXPECT_EQ(w->options.page, "overlay.html");
        EXPECT_EQ(w->options.title, "Flash Timer Overlay");
        EXPECT_TRUE(!w->options.decorations && w->options.transparent && w->options.always_on_top &&
                    w->options.skip_taskbar && w->options.resizable && !w->options.center);
        EXPECT_FALSE(w->options.takes_focus);
        ASSERT_EQ(cap.lines().size(), 1u);
        // Only the end of the line is compared, so whatever stands before the level is left open.
        EXPECT_TRUE(cap.lines()[0].ends_with(std::string("INFO tavrix::game_monitor: ") + c.log)) << cap.lines()[0];
    }
}

TEST(FlashOverlay, AnExistingOverlayIsShownWhereItIsWithoutALog) {
    Fixture f;
    f.open_flash();
    // Hidden first, so that the visible flag checked below can only come from the second open.
    f.host.app->hide_window("overlay");
    // A different geometry is stored after the window was built. The position must still be (100,
    // 100) afterwards, which shows that an existing window is not moved to the stored values.
    f.set_stored(5, 6, 300, 300);
    f.host.clear();
    log::Capture cap(log::Filter::default_filter(), false);
    f.open_flash();
    EXPECT_EQ(f.host.changes(), (Lines{"show overlay"}));
    EXPECT_TRUE(f.host.app->window("overlay")->visible);
    EXPECT_EQ(f.host.app->window("overlay")->options.position, (host::Position{100, 100}));
    EXPECT_TRUE(cap.lines().empty());
}

TEST(FlashOverlay, AFailedBuildIsRetriedOnceWithoutTransparency) {
    {
        Fixture f;
        // The number is how many builds fail: with 1 the second attempt succeeds, with 2 below the
        // fallback fails as well.
        f.host.app->fail_builds("overlay", 1, "no RGBA visual");
        log::Capture cap(log::Filter::default_filter(), false);
        f.open_flash();
        EXPECT_EQ(f.host.changes(), (Lines{"build overlay", "build_failed overlay", "build overlay", "show overlay"}));
        auto w = f.host.app->window("overlay");
        ASSERT_TRUE(w);
        // Transparency is the option given up on the retry. The checks after this one make sure
        // that the frame, stacking, focus, minimum and position stay as in the first attempt.
        EXPECT_FALSE(w->options.transparent);
        EXPECT_TRUE(!w->options.decorations && w->options.always_on_top && w->options.skip_taskbar &&
                    w->options.resizable);
        EXPECT_FALSE(w->options.takes_focus);
        EXPECT_EQ(w->options.min_inner_size, (host::Size{200, 80}));
        EXPECT_EQ(w->options.position, (host::Position{100, 100}));
        const Lines logs = cap.lines();
        // The first line is the creation message, written before the build is tried. The warning
        // follows it, and the successful retry adds no line of its own.
        ASSERT_EQ(logs.size(), 2u);
        EXPECT_TRUE(logs[1].ends_with("WARN tavrix::game_monitor: Failed to create overlay window error=no RGBA visual"))
            << logs[1];
    }
    {
        Fixture f;
        f.host.app->fail_builds("overlay", 2, "display gone");
        log::Capture cap(log::Filter::default_filter(), false);
        f.open_flash();
        // There are two attempts and no third, and no "show" line, since there is no window to
        // show.
        EXPECT_EQ(f.host.changes(), (Lines{"build overlay", "build_failed overlay", "build overlay", "build_failed overlay"}));
        EXPECT_FALSE(f.host.app->window("overlay"));
        const Lines logs = cap.lines();
        ASSERT_EQ(logs.size(), 3u);
        EXPECT_TRUE(logs[1].ends_with("WARN tavrix::game_monitor: Failed to create overlay window error=display gone"));
        EXPECT_TRUE(logs[2].ends_with("ERROR tavrix::game_monitor: Fallback overlay creation also failed error=display gone"))
            << logs[2];
    }
}

TEST(SecondaryOverlays, BuiltFromTheirRowsOnlyWhenAbsent) {
    struct Row {
        const char* label;
        const char* page;
        const char* title;
        host::Size size;
        bool center;
    };
    const Row rows[] = {
        {"skill-overlay", "skill-overlay.html", "Skill Order Overlay", {300, 100}, false},
        {"objective-overlay", "objective-overlay.html", "Objective Timers Overlay", {250, 200}, false},
        {"benchmark-overlay", "benchmark-overlay.html", "Benchmarking Overlay", {220, 120}, false},
        {"loading-insights", "loading-insights.html", "Loading Screen Insights", {800, 500}, true},
    };
    Fixture f;
    for (const Row& r : rows) {
        // Only the label is passed in. Page, title, size and centring must come from what the
        // tested code holds for that label.
        f.run(open_overlay_window(*f.host.app, r.label));
        auto w = f.host.app->window(r.label);
        ASSERT_TRUE(w) << r.label;
        EXPECT_EQ(w->options.page, r.page);
        EXPECT_EQ(w->options.title, r.title);
        EXPECT_EQ(w->options.inner_size, r.size);
        EXPECT_EQ(w->options.center, r.center);
        // Unlike the Flash overlay, these windows get neither a position nor a minimum size.
        EXPECT_EQ(w->options.position, std::nullopt);
        EXPECT_EQ(w->options.min_inner_size, std::nullopt);
        EXPECT_TRUE(!w->options.decorations && w->options.transparent && w->options.always_on_top &&
                    w->options.skip_taskbar && w->options.resizable);
        EXPECT_FALSE(w->options.takes_focus);
    }
    // Each window leaves a "build" line and no "show" line, whereas opening the Flash overlay
    // leaves both.
    EXPECT_EQ(f.host.changes(), (Lines{"build skill-overlay", "build objective-overlay", "build benchmark-overlay",
                                       "build loading-insights"}));
    // Open already: neither shown nor brought forward, nor rebuilt.
    f.host.app->hide_window("skill-overlay");
    f.host.clear();
    f.run(open_overlay_window(*f.host.app, "skill-overlay"));
    EXPECT_EQ(f.host.changes(), Lines{});
    EXPECT_FALSE(f.host.app->window("skill-overlay")->visible);

    // A failed build is dropped without a log or a retry.
    Fixture g;
    // More failures are prepared than one attempt can use up, so a retry would show as a second
    // "build" line.
    g.host.app->fail_builds("benchmark-overlay", 5, "nope");
    log::Capture cap(log::Filter::default_filter(), false);
    g.run(open_overlay_window(*g.host.app, "benchmark-overlay"));
    EXPECT_EQ(g.host.changes(), (Lines{"build benchmark-overlay", "build_failed benchmark-overlay"}));
    EXPECT_TRUE(cap.lines().empty());
}

TEST(DismissOverlays, SavesHidesTheOverlayAndClosesTheOthersInOrder) {
    Fixture f;
    f.open_flash();
    f.run(open_overlay_window(*f.host.app, "loading-insights"));
    f.run(open_overlay_window(*f.host.app, "skill-overlay"));
    // The overlay is moved away from the default (100, 100), because the save writes only when a
    // value has changed.
    f.host.app->set_geometry("overlay", 1.0, host::Position{40, 50}, host::Size{260, 160});
    f.host.clear();
    f.run(dismiss_overlays(*f.host.app, f.state, f.runtime));
    // The closing order is fixed: skill-overlay goes first although loading-insights was opened
    // before it. The Flash overlay is hidden and not closed, so its window can be shown again
    // later.
    EXPECT_EQ(f.host.changes(), (Lines{"hide overlay", "close skill-overlay", "close loading-insights"}));
    EXPECT_TRUE(f.host.app->window("overlay"));
    EXPECT_FALSE(f.host.app->window("overlay")->visible);
    EXPECT_EQ(f.config().overlayX, 40);
    // This reads the file while the line above reads the live record, so between them they show
    // that both were updated.
    EXPECT_EQ(state::load_config(f.state.app_data_dir).overlayY, 50);

    // The next open shows the same window again.
    f.host.clear();
    f.open_flash();
    EXPECT_EQ(f.host.changes(), (Lines{"show overlay"}));

    // Without any overlay: nothing saved, hidden or closed.
    Fixture g;
    g.run(dismiss_overlays(*g.host.app, g.state, g.runtime));
    EXPECT_EQ(g.host.changes(), Lines{});
    EXPECT_FALSE(g.config_written());
}

TEST(OverlayGeometry, PhysicalPixelsToLogical) {
    struct Case {
        double physical, scale;
        std::int32_t logical;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The result is physical / scale, cut toward zero and held within the 32-bit range: 101 / 1.25
    // = 80.8 gives 80, and -3 / 1.25 = -2.4 gives -2. A scale of 0 makes 5 infinite, which becomes
    // the maximum, while 0 / 0 is not a number and gives 0. The minimum is written as -2147483647
    // - 1 because 2147483648 does not fit an int.
    const Case cases[] = {
        {150, 1.5, 100}, {101, 1.25, 80}, {-3, 1.25, -2}, {-1, 2.0, 0}, {0, 0.0, 0}, {5, 0.0, 2147483647},
        {-5, 0.0, -2147483647 - 1}, {4e9, 1.0, 2147483647}, {-4e9, 1.0, -2147483647 - 1}, {inf, 1.0, 2147483647},
        {std::nan(""), 1.0, 0}, {2147483647, 1.0, 2147483647}, {-2147483648.0, 1.0, -2147483647 - 1},
        {2147483646.9, 1.0, 2147483646},
    };
    for (const Case& c : cases) EXPECT_EQ(to_logical(c.physical, c.scale), c.logical) << c.physical << "/" << c.scale;
}

TEST(OverlayGeometry, OnlyChangesAreStoredAndWritten) {
    struct Case {
        const char* name;
        // An empty value in one of these three fields stands for a query to the window that fails.
        std::optional<double> scale;
        std::optional<host::Position> pos;
        std::optional<host::Size> size;
        std::int32_t x, y, w, h;  // stored afterwards (from 100, 100, 260, 160)
        bool written;
    };
    // In "scale 1.5", 150, 300, 390 and 240 become 100, 200, 260 and 160, so y alone differs and
    // that is enough for a write. A failed position or size keeps its stored values, and a failed
    // scale counts as 1, so a width of 261 stays 261.
    const Case cases[] = {
        {"scale 1.5", 1.5, host::Position{150, 300}, host::Size{390, 240}, 100, 200, 260, 160, true},
        {"truncation", 1.25, host::Position{101, -3}, host::Size{325, 200}, 80, -2, 260, 160, true},
        {"unchanged", 1.0, host::Position{100, 100}, host::Size{260, 160}, 100, 100, 260, 160, false},
        {"size only", 1.0, host::Position{100, 100}, host::Size{300, 161}, 100, 100, 300, 161, true},
        {"position fails", 2.0, std::nullopt, host::Size{800, 400}, 100, 100, 400, 200, true},
        {"size fails", 1.0, host::Position{7, 8}, std::nullopt, 7, 8, 260, 160, true},
        {"scale fails", std::nullopt, host::Position{100, 100}, host::Size{261, 160}, 100, 100, 261, 160, true},
        {"all fail", std::nullopt, std::nullopt, std::nullopt, 100, 100, 260, 160, false},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.open_flash();
        f.host.app->set_geometry("overlay", c.scale, c.pos, c.size);
        // The capture starts after the overlay is opened, so that the creation message is not
        // counted with the save line.
        log::Capture cap(log::Filter::default_filter(), false);
        f.save();
        const state::AppConfig cfg = f.config();
        // The four numbers are compared as one array, so a failure prints them together.
        EXPECT_EQ((std::array{cfg.overlayX, cfg.overlayY, cfg.overlayWidth, cfg.overlayHeight}),
                  (std::array{c.x, c.y, c.w, c.h}))
            << c.name;
        EXPECT_EQ(f.config_written(), c.written) << c.name;
        // The file is loaded only when a write is expected. Otherwise there must be neither a file
        // nor a log line.
        if (c.written) {
            const state::AppConfig stored = state::load_config(f.state.app_data_dir);
            EXPECT_EQ((std::array{stored.overlayX, stored.overlayY, stored.overlayWidth, stored.overlayHeight}),
                      (std::array{c.x, c.y, c.w, c.h}))
                << c.name;
            ASSERT_EQ(cap.lines().size(), 1u) << c.name;
            EXPECT_TRUE(cap.lines()[0].ends_with("INFO tavrix::game_monitor: Saving overlay geometry: x=" +
                                                 std::to_string(c.x) + ", y=" + std::to_string(c.y) + ", w=" +
                                                 std::to_string(c.w) + ", h=" + std::to_string(c.h)))
                << cap.lines()[0];
        } else {
            EXPECT_TRUE(cap.lines().empty()) << c.name;
        }
    }
}

TEST(OverlayGeometry, NoOverlayWindowNoSave) {
    Fixture f;
    // Another overlay is open here, which shows that the save looks for the window labelled
    // "overlay" and not for just any window.
    f.run(open_overlay_window(*f.host.app, "skill-overlay"));
    f.save();
    EXPECT_FALSE(f.config_written());
    EXPECT_EQ(f.config().overlayX, 100);
}

// A settings file that cannot be written leaves the new values in memory, silently.
TEST(OverlayGeometry, AFailedWriteKeepsTheValuesInMemory) {
    Fixture f;
    // With a plain file at the directory's path, config.json cannot be created beneath it, so the
    // write has to fail.
    test::write_file(f.state.app_data_dir, "a file where the directory should be");
    f.open_flash();
    f.host.app->set_geometry("overlay", 1.0, host::Position{1, 2}, host::Size{260, 160});
    log::Capture cap(log::Filter::default_filter(), false);
    f.save();
    EXPECT_EQ(f.config().overlayX, 1);
    EXPECT_EQ(f.config().overlayY, 2);
    EXPECT_EQ(cap.lines().size(), 1u);  // the save line only
}

// What another program on the same directory saved meanwhile stays in config.json: only the moved position is
// written over it.
TEST(OverlayGeometry, OnlyTheGeometryIsWrittenOverWhatTheFileHolds) {
    Fixture f;
    state::AppConfig other;
    other.theme = "light";
    other.overlayWidth = 300;
    other.searchHistory = {{"Elsewhere", "E1", "euw"}};
    // Saved after the fixture has built its state, so the live record knows nothing of these
    // values and the file and memory differ.
    ASSERT_TRUE(state::save_config(other, f.state.app_data_dir));
    f.open_flash();
    // The window's width of 260 equals the live record's, so it counts as unchanged although the
    // file holds 300. Only x and y differ from the live record, and only they may replace what the
    // file has.
    f.host.app->set_geometry("overlay", 1.0, host::Position{5, 6}, host::Size{260, 160});
    f.save();
    // The whole record is compared, so the theme, the search history and the width of 300 must all
    // have survived the save.
    state::AppConfig expected = other;
    expected.overlayX = 5;
    expected.overlayY = 6;
    EXPECT_EQ(state::load_config(f.state.app_data_dir), expected);
    // The live record takes the new position but is not reloaded from the file: its width stays
    // 260 and its theme stays the default.
    const state::AppConfig live = f.config();
    EXPECT_EQ((std::array{live.overlayX, live.overlayY, live.overlayWidth}), (std::array{5, 6, 260}));
    EXPECT_EQ(live.theme, "dark-cyber") << "the live record keeps its own settings";
}

// The tests read the host's lines while its tasks write them: every line written is read back whole, in order.
TEST(HeadlessHostLines, LinesWrittenWhileTheyAreReadAreAllKept) {
    HeadlessHost host;
    constexpr int kWriters = 4, kEach = 300;
    std::atomic<int> finished{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&host, &finished, w] {
            // Each writer sends its numbers in rising order under its own name, for example "event
            // e2 17". Writer numbers are captured by value because the outer loop goes on changing
            // w while the threads run.
            for (int i = 0; i < kEach; ++i) host.app->emit("e" + std::to_string(w), std::to_string(i));
            ++finished;
        });
    while (finished < kWriters) (void)host.lines();
    // The threads are joined before the final read, so the count of 4 * 300 = 1200 lines is taken
    // when nothing can be added any more.
    for (std::thread& t : writers) t.join();
    const Lines lines = host.lines();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kWriters * kEach));
    // Lines of different writers may interleave in any way, so the order is checked for each
    // writer separately, against the number expected from it next.
    std::vector<int> next(kWriters, 0);
    for (const std::string& l : lines) {
        // "event e" takes up positions 0 to 6, so the writer's digit stands at 7. A single
        // character is enough only while kWriters is at most 10. A line that is too short gives -1
        // and fails the check below before it can be used as an index.
        const int w = l.size() > 7 ? l[7] - '0' : -1;  // "event eW N"
        ASSERT_TRUE(w >= 0 && w < kWriters) << l;
        // Comparing the whole text catches a torn or mixed line, and the increment moves this
        // writer's expected number on, so a lost or repeated line shows as a mismatch.
        EXPECT_EQ(l, "event e" + std::to_string(w) + " " + std::to_string(next[static_cast<std::size_t>(w)]++));
    }
}

}  // namespace
}  // namespace tavrix::game_monitor
