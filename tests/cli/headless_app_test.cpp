#include "headless_app.hpp"

#include <string>

#include <gtest/gtest.h>

namespace tavrix::cli {
namespace {

std::string contents(std::FILE* f) {
    std::rewind(f);
    std::string s;
    char buf[512];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
    return s;
}

TEST(HeadlessApp, EventsAndWindowOperationsAreLinesOnStderr) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(out && err);
    int exited = -1;
    {
        Output output(out, err);
        HeadlessApp app(output, [&exited](int code) { exited = code; });
        app.emit("game-started", R"({"gameId":1})");
        app.open_window("overlay");
        app.show_window("main");
        app.hide_window("overlay");
        app.focus_window("main");
        app.close_window("skill-overlay");
        app.set_window_position("overlay", {-5, 20});
        app.set_window_size("overlay", {260, 160});
        app.exit(0);
    }
    EXPECT_EQ(contents(out), "");
    EXPECT_EQ(contents(err),
              "event game-started {\"gameId\":1}\n"
              "window open overlay\n"
              "window show main\n"
              "window hide overlay\n"
              "window focus main\n"
              "window close skill-overlay\n"
              "window set_position overlay {\"x\":-5,\"y\":20}\n"
              "window set_size overlay {\"width\":260,\"height\":160}\n"
              "exit 0\n");
    EXPECT_EQ(exited, 0);
    std::fclose(out);
    std::fclose(err);
}

}  // namespace
}  // namespace tavrix::cli
