/*
 * Checks what the desktop program needs before its windows open: the thread its context runs on,
 * the configuration, the icons and the window definitions. The thread tests pass a callable and an
 * error string to run_on_context_thread and read the outcome together with that string. The
 * configuration test feeds the generated assets, script and icons to build_app_context and
 * compares the result field by field. The small windows are looked up by label with window_def,
 * and window_options derives their focus behaviour. The tests share no state and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <stdexcept>

#include "desktop/app_context.hpp"
#include "desktop/generated_assets.hpp"

namespace tavrix::desktop {
namespace {

// The body writes to locals of this test through references, so the call must not return before
// the body has ended; the values are read straight afterwards.
TEST(ContextThreadTest, RunsTheBodyOnAThreadWithAnEightMebibyteStack) {
    std::size_t stack = 0;
    bool other_thread = false;
    const pthread_t caller = pthread_self();
    std::string error;
    auto outcome = run_on_context_thread(
        [&] {
            other_thread = !pthread_equal(pthread_self(), caller);
            pthread_attr_t attr;
            // Reads the attributes of the running thread, not the defaults for new ones. It fills
            // attr with resources of its own, hence the destroy call below.
            pthread_getattr_np(pthread_self(), &attr);
            pthread_attr_getstacksize(&attr, &stack);
            pthread_attr_destroy(&attr);
        },
        error);
    EXPECT_EQ(outcome, ContextThreadOutcome::Done);
    EXPECT_TRUE(other_thread);
    // A lower bound, since the system may give a thread more stack than was asked for.
    EXPECT_GE(stack, 8u * 1024 * 1024);
    EXPECT_TRUE(error.empty());
}

// An exception that left the thread's function would end the process. It has to be caught there,
// and its what() text handed back through the error string.
TEST(ContextThreadTest, AFailingBodyIsReportedWithItsMessage) {
    std::string error;
    EXPECT_EQ(run_on_context_thread([] { throw std::runtime_error("broken table"); }, error), ContextThreadOutcome::Failed);
    EXPECT_EQ(error, "broken table");
}

TEST(AppContextTest, TheConfigurationAndTheMainWindow) {
    AppContext c = build_app_context(generated::asset_table(), generated::page_api_script(), generated::app_icon_png(),
                                     generated::window_icon_rgba());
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
    // The tray's icon is a PNG picture in RGBA of 512 by 512. The page API is a function of the window label.
    const std::span<const unsigned char> png = c.icon_png;
    // 26 bytes reach just past the last one read below: 8 of signature, 4 of chunk length, 4 of
    // chunk type, 4 each for width and height, then bit depth at 24 and colour type at 25.
    ASSERT_GE(png.size(), 26u);
    EXPECT_EQ(std::string(png.begin(), png.begin() + 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    // PNG stores its numbers with the highest byte first, so 512 is 00 00 02 00 and comes out as 2
    // << 8. Widening to unsigned before the shift keeps a top byte of 128 or more from overflowing
    // a signed int.
    const auto be32 = [&](std::size_t at) {
        return unsigned{png[at]} << 24 | unsigned{png[at + 1]} << 16 | unsigned{png[at + 2]} << 8 |
               unsigned{png[at + 3]};
    };
    EXPECT_EQ(be32(16), 512u);  // width
    EXPECT_EQ(be32(20), 512u);  // height
    EXPECT_EQ(png[24], 8);      // bits a channel
    EXPECT_EQ(png[25], 6);      // RGBA
    EXPECT_NE(c.page_api_script.find("(function (label)"), std::string::npos);
}

// The default window icon: 16 by 16 raw RGBA pixels by rows from the top, a near-black rounded square with a faint
// cyan rim and a bright cyan peak in its middle.
TEST(AppContextTest, TheDefaultWindowIconIsARawSixteenPixelSquare) {
    const std::span<const unsigned char> rgba = generated::window_icon_rgba();
    ASSERT_EQ(rgba.size(), 1024u);
    // The alpha limits are inclusive. Colour is checked for cyan pixels and for fully opaque dark
    // ones; the corners and the rim are judged by alpha alone.
    struct Pixel {
        const char* what;
        int x, y;
        int min_alpha, max_alpha;
        bool cyan;  // green and blue well above red, and bright
    };
    const Pixel cases[] = {
        {"the rounded corner", 0, 0, 0, 8, false},
        {"the opposite corner", 15, 15, 0, 8, false},
        {"the rim on the left", 0, 8, 100, 200, false},
        {"the square's near-black inside", 3, 3, 255, 255, false},
        {"the peak's top", 8, 5, 255, 255, true},
        {"the peak's left foot", 4, 10, 255, 255, true},
    };
    for (const Pixel& p : cases) {
        SCOPED_TRACE(p.what);
        // Four bytes a pixel, row after row: the peak's top at x 8, y 5 starts at (5 * 16 + 8) * 4
        // = 352. The bytes from there are red, green, blue and alpha.
        const unsigned char* px = rgba.data() + (p.y * kWindowIconSide + p.x) * 4;
        EXPECT_GE(px[3], p.min_alpha);
        EXPECT_LE(px[3], p.max_alpha);
        if (p.cyan) {
            EXPECT_LT(px[0], 40);
            EXPECT_GT(px[1], 170);
            EXPECT_GT(px[2], 180);
        } else if (p.min_alpha == 255) {
            // The bytes are added as int, so the sum cannot wrap round at 256 and make a bright
            // pixel look dark.
            EXPECT_LT(px[0] + px[1] + px[2], 40);  // about rgb(5, 5, 8)
        }
    }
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
        // The five flags are compared as one conjunction. An overlay needs all of them, while for
        // the post-game window a single differing flag is enough, such as its fixed size checked
        // below.
        EXPECT_EQ(!s->decorations && s->transparent && s->always_on_top && s->skip_taskbar && s->resizable, c.overlay)
            << c.label;
        EXPECT_EQ(window_options(*s).takes_focus, !c.overlay) << c.label;  // only overlays keep off the focus
    }
    EXPECT_EQ(window_def("overlay")->min_width, 200);
    EXPECT_EQ(window_def("overlay")->min_height, 80);
    EXPECT_TRUE(window_def("loading-insights")->center);
    EXPECT_FALSE(window_def("postgame")->resizable);
    // An unknown label gives a null pointer, so callers have to check before they read the
    // definition.
    EXPECT_EQ(window_def("nope"), nullptr);
}

}  // namespace
}  // namespace tavrix::desktop
