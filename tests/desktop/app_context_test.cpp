#include <gtest/gtest.h>

#include <pthread.h>

#include <stdexcept>

#include "desktop/app_context.hpp"
#include "desktop/generated_assets.hpp"

namespace tavrix::desktop {
namespace {

TEST(ContextThreadTest, RunsTheBodyOnAThreadWithAnEightMebibyteStack) {
    std::size_t stack = 0;
    bool other_thread = false;
    const pthread_t caller = pthread_self();
    std::string error;
    auto outcome = run_on_context_thread(
        [&] {
            other_thread = !pthread_equal(pthread_self(), caller);
            pthread_attr_t attr;
            pthread_getattr_np(pthread_self(), &attr);
            pthread_attr_getstacksize(&attr, &stack);
            pthread_attr_destroy(&attr);
        },
        error);
    EXPECT_EQ(outcome, ContextThreadOutcome::Done);
    EXPECT_TRUE(other_thread);
    EXPECT_GE(stack, 8u * 1024 * 1024);
    EXPECT_TRUE(error.empty());
}

TEST(ContextThreadTest, AFailingBodyIsReportedWithItsMessage) {
    std::string error;
    EXPECT_EQ(run_on_context_thread([] { throw std::runtime_error("broken table"); }, error), ContextThreadOutcome::Failed);
    EXPECT_EQ(error, "broken table");
}

TEST(AppContextTest, TheConfigurationAndTheMainWindow) {
    AppContext c = build_app_context(generated::asset_table(), generated::page_api_script(), generated::app_icon_png());
    EXPECT_EQ(c.product_name, "Tavrix");
    EXPECT_EQ(c.version, "0.13.9");
    EXPECT_EQ(c.description, "Tavrix - League of Legends Desktop Analytics Client");
    EXPECT_EQ(c.package_name, "tavrix");
    EXPECT_FALSE(c.identifier.empty());
    ASSERT_EQ(c.windows.size(), 1u);
    const WindowDef& m = c.windows[0];
    EXPECT_EQ(m.label, "main");
    EXPECT_EQ(m.page, "index.html");
    EXPECT_EQ(m.title, "Tavrix");
    EXPECT_EQ(m.width, 1400);
    EXPECT_EQ(m.height, 900);
    EXPECT_EQ(m.min_width, 1024);
    EXPECT_EQ(m.min_height, 700);
    EXPECT_TRUE(m.center);
    EXPECT_FALSE(m.decorations);
    EXPECT_TRUE(m.resizable);
    EXPECT_TRUE(c.assets.contains("/index.html"));
    // The icon is a PNG; the page API is a function of the window label.
    ASSERT_GE(c.icon_png.size(), 8u);
    EXPECT_EQ(std::string(c.icon_png.begin(), c.icon_png.begin() + 8), "\x89PNG\r\n\x1a\n");
    EXPECT_NE(c.page_api_script.find("(function (label)"), std::string::npos);
}

TEST(AppContextTest, SmallWindowsOfTheGameMonitor) {
    struct Case {
        const char* label;
        const char* page;
        const char* title;
        int w, h;
        bool overlay;
    } cases[] = {
        {"overlay", "overlay.html", "Flash Timer Overlay", 260, 160, true},
        {"skill-overlay", "skill-overlay.html", "Skill Order Overlay", 300, 100, true},
        {"objective-overlay", "objective-overlay.html", "Objective Timers Overlay", 250, 200, true},
        {"benchmark-overlay", "benchmark-overlay.html", "Benchmarking Overlay", 220, 120, true},
        {"loading-insights", "loading-insights.html", "Loading Screen Insights", 800, 500, true},
        {"postgame", "postgame.html", "Post-Game Analysis", 500, 600, false},
    };
    for (const Case& c : cases) {
        const WindowDef* s = window_def(c.label);
        ASSERT_NE(s, nullptr) << c.label;
        EXPECT_EQ(s->page, c.page);
        EXPECT_EQ(s->title, c.title);
        EXPECT_EQ(s->width, c.w);
        EXPECT_EQ(s->height, c.h);
        EXPECT_FALSE(s->create_at_start);
        EXPECT_EQ(!s->decorations && s->transparent && s->always_on_top && s->skip_taskbar && s->resizable, c.overlay)
            << c.label;
    }
    EXPECT_EQ(window_def("overlay")->min_width, 200);
    EXPECT_EQ(window_def("overlay")->min_height, 80);
    EXPECT_TRUE(window_def("loading-insights")->center);
    EXPECT_FALSE(window_def("postgame")->resizable);
    EXPECT_EQ(window_def("nope"), nullptr);
}

}  // namespace
}  // namespace tavrix::desktop
