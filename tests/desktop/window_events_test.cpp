/*
 * Checks what a window event leads to: hiding the window, saving the overlay's geometry, ending
 * the program, or nothing. Each test gives WindowEvents hooks that count instead of act, feeds it
 * events by window label and kind, and compares the counts. Starting a save and finishing it are
 * separate steps in the harness, so a test can look at the state between them. The value that
 * on_window_event returns is false when a close was turned into a hide, and true in the other
 * cases tried here.
 */
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "desktop/window_events.hpp"

namespace tavrix::desktop {
namespace {

// Spawned work waits in a queue until the test runs it, as if its delay had passed.
// A save ends when the test says so (finish_saves).
struct Harness {
    bool minimize = true;
    bool tray = true;
    // Expected to rise by one for each overlay move or resize, and to stay at 0 for events that do
    // not concern the overlay's geometry.
    std::atomic<std::uint64_t> generation{0};
    std::deque<std::pair<std::chrono::milliseconds, std::function<void()>>> spawned;
    int saves = 0;
    int hides = 0;
    int ends = 0;
    std::vector<std::function<void()>> saving;  // the `done` of each save not yet ended
    // The hooks capture this, so the harness has to stay at one address; the atomic member already
    // rules out copying it. The generation hook returns a shared_ptr with an empty owner: it
    // points at the member above and deletes nothing.
    WindowEvents events{WindowEventHooks{
        .minimize_to_tray = [this] { return minimize; },
        .tray_shown = [this] { return tray; },
        .overlay_save_generation = [this] { return std::shared_ptr<std::atomic<std::uint64_t>>(std::shared_ptr<void>(), &generation); },
        .spawn = [this](std::chrono::milliseconds d, std::function<void()> w) { spawned.emplace_back(d, std::move(w)); },
        .save_overlay_geometry =
            [this](std::function<void()> done) {
                // Counted when the save starts, not when it ends; the callback is kept so that the
                // test chooses the moment of the end.
                ++saves;
                saving.push_back(std::move(done));
            },
        .end_program = [this] { ++ends; },
    }};
    // The list is moved out before the walk, so a callback that starts another save adds to the
    // member and not to the vector being walked. An empty callback is skipped, since calling an
    // empty std::function throws.
    void finish_saves() {
        auto all = std::move(saving);
        saving.clear();
        for (auto& done : all)
            if (done) done();
    }
    bool event(std::string_view label, WindowEventKind kind) {
        return events.on_window_event(label, kind, [this] { ++hides; });
    }
    // Each piece of work leaves the queue before it runs, so it may spawn more without disturbing
    // the loop, and what it spawns runs in the same call. The delays are not waited for.
    void run_all() {
        while (!spawned.empty()) {
            auto work = std::move(spawned.front().second);
            spawned.pop_front();
            work();
        }
    }
};

TEST(WindowEventsTest, MainCloseHidesWhileMinimizeToTrayIsSet) {
    Harness h;
    EXPECT_FALSE(h.event("main", WindowEventKind::CloseRequested));
    EXPECT_EQ(h.hides, 1);
    EXPECT_TRUE(h.spawned.empty());
    h.run_all();
    EXPECT_EQ(h.saves, 0);
}

// The zero delay matters: a close saves without the wait that a move of the overlay gets.
TEST(WindowEventsTest, MainCloseWithTheFlagClearSavesAtOnceAndProceeds) {
    Harness h;
    h.minimize = false;
    EXPECT_TRUE(h.event("main", WindowEventKind::CloseRequested));
    EXPECT_EQ(h.hides, 0);
    ASSERT_EQ(h.spawned.size(), 1u);
    EXPECT_EQ(h.spawned.front().first, std::chrono::milliseconds(0));
    h.run_all();
    EXPECT_EQ(h.saves, 1);
}

// run_all starts the save, giving one save and no end; finish_saves then calls the save's
// callback, and that is what ends the program.
TEST(WindowEventsTest, WithoutATrayHostTheMainCloseEndsTheProgramOnceTheGeometryIsSaved) {
    // Whatever the setting: a hidden window could not be brought back.
    for (const bool minimize : {true, false}) {
        SCOPED_TRACE(minimize ? "minimize to tray set" : "minimize to tray clear");
        Harness h;
        h.tray = false;
        h.minimize = minimize;
        EXPECT_TRUE(h.event("main", WindowEventKind::CloseRequested));
        EXPECT_EQ(h.hides, 0);
        ASSERT_EQ(h.spawned.size(), 1u);
        EXPECT_EQ(h.spawned.front().first, std::chrono::milliseconds(0));
        h.run_all();
        EXPECT_EQ(h.saves, 1);
        EXPECT_EQ(h.ends, 0) << "ended before the save did";
        h.finish_saves();
        EXPECT_EQ(h.ends, 1);
    }
}

TEST(WindowEventsTest, WithATrayHostTheProgramNeverEndsOnAClose) {
    for (const bool minimize : {true, false}) {
        SCOPED_TRACE(minimize ? "minimize to tray set" : "minimize to tray clear");
        Harness h;
        h.minimize = minimize;
        EXPECT_EQ(h.event("main", WindowEventKind::CloseRequested), !minimize);
        EXPECT_EQ(h.hides, minimize ? 1 : 0);
        // Both steps run even when no save is expected, so that an end tied to the spawned work or
        // to the save's callback would show in the count.
        h.run_all();
        h.finish_saves();
        EXPECT_EQ(h.saves, minimize ? 0 : 1);
        EXPECT_EQ(h.ends, 0);
    }
}

// With no way to spawn or save there is nothing to wait for, so the end is expected inside
// on_window_event itself.
TEST(WindowEventsTest, WithoutATrayHostOrASaveHookTheProgramEndsAtOnce) {
    int ends = 0;
    WindowEvents events{WindowEventHooks{
        .minimize_to_tray = [] { return true; },
        .tray_shown = [] { return false; },
        .overlay_save_generation = [] { return nullptr; },
        .spawn = nullptr,
        .save_overlay_geometry = nullptr,
        .end_program = [&] { ++ends; },
    }};
    EXPECT_TRUE(events.on_window_event("main", WindowEventKind::CloseRequested, [] { FAIL() << "hidden"; }));
    EXPECT_EQ(ends, 1);
}

TEST(WindowEventsTest, ABurstOfOverlayMovesSavesOnceAfterTheLast) {
    Harness h;
    h.event("overlay", WindowEventKind::Moved);
    h.event("overlay", WindowEventKind::Resized);
    h.event("overlay", WindowEventKind::Moved);
    ASSERT_EQ(h.spawned.size(), 3u);
    // Each event spawns its own work with the full delay. Three events bring the generation to 3,
    // and of the three pieces of work run afterwards just one saves.
    for (const auto& [delay, work] : h.spawned) EXPECT_EQ(delay, kOverlaySaveDelay);
    EXPECT_EQ(h.generation.load(), 3u);
    h.run_all();
    EXPECT_EQ(h.saves, 1);
}

// Emptying the queue between the moves stands for a pause longer than the delay, so the first save
// is not replaced by the second.
TEST(WindowEventsTest, MovesApartSaveTwice) {
    Harness h;
    h.event("overlay", WindowEventKind::Moved);
    h.run_all();
    h.event("overlay", WindowEventKind::Moved);
    h.run_all();
    EXPECT_EQ(h.saves, 2);
}

TEST(WindowEventsTest, OtherWindowsAndEventsDoNothing) {
    // Labels are compared exactly: "skill-overlay" and "Overlay" are not the overlay.
    struct Case {
        const char* label;
        WindowEventKind kind;
    } cases[] = {
        {"main", WindowEventKind::Resized},     {"main", WindowEventKind::Moved},
        {"main", WindowEventKind::Focused},     {"overlay", WindowEventKind::CloseRequested},
        {"overlay", WindowEventKind::Focused},  {"skill-overlay", WindowEventKind::Moved},
        {"postgame", WindowEventKind::CloseRequested}, {"Overlay", WindowEventKind::Moved},
    };
    for (const Case& c : cases) {
        Harness h;
        EXPECT_TRUE(h.event(c.label, c.kind)) << c.label;
        EXPECT_TRUE(h.spawned.empty()) << c.label;
        EXPECT_EQ(h.hides, 0) << c.label;
        EXPECT_EQ(h.generation.load(), 0u) << c.label;
    }
}

// A null generation is the sign that the state is not there yet. The move must then return without
// reaching spawn, whose hook fails the test.
TEST(WindowEventsTest, BeforeTheStateExistsMovesAreIgnored) {
    WindowEvents events{WindowEventHooks{
        .minimize_to_tray = [] { return true; },
        .tray_shown = nullptr,
        .overlay_save_generation = [] { return nullptr; },
        .spawn = [](std::chrono::milliseconds, std::function<void()>) { FAIL() << "nothing to spawn"; },
        .save_overlay_geometry = nullptr,
        .end_program = nullptr,
    }};
    EXPECT_TRUE(events.on_window_event("overlay", WindowEventKind::Moved, nullptr));
}

}  // namespace
}  // namespace tavrix::desktop
