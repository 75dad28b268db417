/*
 * Drives a HeadlessApp through its window, event and exit calls and checks both what it prints and
 * what it answers. The first test collects the callbacks' answers in call order, then reads back
 * the two temporary streams given to Output: the first must stay empty, the second must hold the
 * lines in the order of the calls. The second test arms a build failure and fixed geometry
 * beforehand and looks at the answers alone. Both compare results right after the calls, so they
 * also require the callbacks to have run by then.
 */
#include "headless_app.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tavrix::cli {
namespace {

// The rewind comes first because the writes left the position at the end, and C asks for a
// positioning call between writing and reading one stream. Chunks of up to 512 bytes are appended
// until fread gives 0, so length does not matter.
std::string contents(std::FILE* f) {
    std::rewind(f);
    std::string s;
    char buf[512];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
    return s;
}

// The title's quotes need escaping in the JSON line and the x is negative. Resizable and center
// are left alone, so their defaults, true and false, appear in the expected line.
host::WindowOptions overlay_options() {
    host::WindowOptions o;
    o.label = "overlay";
    o.page = "overlay.html";
    o.title = "Flash \"Timer\"";
    o.inner_size = {260, 160};
    o.min_inner_size = host::Size{200, 80};
    o.position = host::Position{-5, 20};
    o.decorations = false;
    o.transparent = true;
    o.always_on_top = true;
    o.skip_taskbar = true;
    o.takes_focus = false;
    return o;
}

TEST(HeadlessApp, EventsAndWindowOperationsAreLinesOnStderr) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(out && err);
    // A value that exit(0) cannot leave behind, so the last check tells a call with 0 from no
    // call.
    int exited = -1;
    std::vector<std::string> answers;
    {
        // The app and its Output end with this block, before the streams are read. The streams
        // stay open past it, and the test closes them itself.
        Output output(out, err);
        HeadlessApp app(output, [&exited](int code) { exited = code; });
        auto note = [&](std::string s) { answers.push_back(std::move(s)); };
        app.emit("game-started", R"({"gameId":1})");
        app.window_exists("overlay", [&](bool e) { note(e ? "exists" : "absent"); });
        app.build_window(overlay_options(), [&](std::optional<std::string> e) { note(e.value_or("built")); });
        // The label is taken now: the build line is printed a second time, a build_failed line
        // follows, and the callback gets the error instead of an empty optional.
        app.build_window(overlay_options(), [&](std::optional<std::string> e) { note(e.value_or("built")); });
        host::WindowOptions postgame;
        postgame.label = "postgame";
        postgame.page = "postgame.html?matchId=EUW1_1";
        postgame.title = "Post-Game Analysis";
        postgame.inner_size = {500, 600};
        postgame.center = true;
        postgame.resizable = false;
        app.build_window(postgame, [&](std::optional<std::string> e) { note(e.value_or("built")); });
        app.window_visible("overlay", [&](std::optional<bool> v) { note(v ? (*v ? "visible" : "hidden") : "none"); });
        app.hide_window("overlay");
        app.window_visible("overlay", [&](std::optional<bool> v) { note(v ? (*v ? "visible" : "hidden") : "none"); });
        app.show_window("overlay");
        app.window_scale_factor("overlay", [&](std::optional<double> v) { note(v ? std::to_string(*v) : "none"); });
        app.window_outer_position("overlay", [&](std::optional<host::Position> p) {
            note(p ? std::to_string(p->x) + "," + std::to_string(p->y) : "none");
        });
        app.window_inner_size("overlay", [&](std::optional<host::Size> s) {
            note(s ? std::to_string(s->width) + "x" + std::to_string(s->height) : "none");
        });
        app.close_window("postgame");
        // A closed window answers with no value, printed as null, which differs from the false of
        // a hidden one.
        app.window_visible("postgame", [&](std::optional<bool> v) { note(v ? "visible" : "none"); });
        app.exit(0);
    }
    EXPECT_EQ(contents(out), "");
    const std::string overlay_json =
        R"({"page":"overlay.html","title":"Flash \"Timer\"","width":260,"height":160,"minWidth":200,"minHeight":80,)"
        R"("x":-5,"y":20,"center":false,"decorations":false,"transparent":true,"alwaysOnTop":true,"skipTaskbar":true,)"
        R"("resizable":true,"takesFocus":false})";
    EXPECT_EQ(contents(err),
              "event game-started {\"gameId\":1}\n"
              "window exists overlay {\"exists\":false}\n"
              "window build overlay " + overlay_json + "\n"
              "window build overlay " + overlay_json + "\n"
              "window build_failed overlay {\"error\":\"a window with the label `overlay` already exists\"}\n"
              "window build postgame {\"page\":\"postgame.html?matchId=EUW1_1\",\"title\":\"Post-Game Analysis\","
              "\"width\":500,\"height\":600,\"minWidth\":null,\"minHeight\":null,\"x\":null,\"y\":null,\"center\":true,"
              "\"decorations\":true,\"transparent\":false,\"alwaysOnTop\":false,\"skipTaskbar\":false,\"resizable\":false,\"takesFocus\":true}\n"
              "window visible overlay {\"visible\":true}\n"
              "window hide overlay\n"
              "window visible overlay {\"visible\":false}\n"
              "window show overlay\n"
              "window scale_factor overlay {\"scaleFactor\":1.0}\n"
              "window outer_position overlay {\"x\":-5,\"y\":20}\n"
              "window inner_size overlay {\"width\":260,\"height\":160}\n"
              "window close postgame\n"
              "window visible postgame {\"visible\":null}\n"
              "exit 0\n");
    // std::to_string writes six decimals, hence "1.000000" here against 1.0 on the printed line.
    // Emit, hide, show, close and exit add no answer.
    EXPECT_EQ(answers, (std::vector<std::string>{"absent", "built", "a window with the label `overlay` already exists",
                                                 "built", "visible", "hidden", "1.000000", "-5,20", "260x160", "none"}));
    EXPECT_EQ(exited, 0);
    std::fclose(out);
    std::fclose(err);
}

// The test hooks: builds that fail a given number of times, and geometry questions that fail or answer as set.
TEST(HeadlessApp, InjectedBuildFailuresAndGeometry) {
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(err);
    Output output(stdout, err);
    HeadlessApp app(output, nullptr);
    // One failure is armed, so the loop's first build answers "no visual" and the second "ok". The
    // second also shows that a failed build does not keep the label taken.
    app.fail_builds("overlay", 1, "no visual");
    std::vector<std::string> results;
    for (int i = 0; i < 2; ++i)
        app.build_window(overlay_options(), [&](std::optional<std::string> e) { results.push_back(e.value_or("ok")); });
    EXPECT_EQ(results, (std::vector<std::string>{"no visual", "ok"}));
    app.set_geometry("overlay", std::nullopt, host::Position{150, 300}, std::nullopt);
    // Each start value is the opposite of the expected one: 7.0 and 1x1 must be cleared, the empty
    // position must be filled. A callback that never ran would therefore fail its check.
    std::optional<double> scale = 7.0;
    std::optional<host::Position> pos;
    std::optional<host::Size> size = host::Size{1, 1};
    app.window_scale_factor("overlay", [&](std::optional<double> v) { scale = v; });
    app.window_outer_position("overlay", [&](std::optional<host::Position> v) { pos = v; });
    app.window_inner_size("overlay", [&](std::optional<host::Size> v) { size = v; });
    EXPECT_EQ(scale, std::nullopt);
    EXPECT_EQ(pos, (host::Position{150, 300}));
    EXPECT_EQ(size, std::nullopt);
    ASSERT_TRUE(app.window("overlay"));
    EXPECT_EQ(app.window("overlay")->options.title, "Flash \"Timer\"");
    EXPECT_FALSE(app.window("postgame"));
    std::fclose(err);
}

}  // namespace
}  // namespace tavrix::cli
