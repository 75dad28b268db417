/*
 * Checks guarded(), which runs a callback, hands back its result, and turns a throw into an ERROR
 * line plus a neutral answer. Each test installs a Capture first, runs callbacks that return or
 * throw, then compares the captured lines, which pile up in call order.
 */
#include "logging/guard.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "logging/log.hpp"

namespace tavrix::log {
namespace {

int refused() { throw std::runtime_error("the window is gone"); }

TEST(Guarded, AThrowIsLoggedAndTheNeutralAnswerGiven) {
    Capture cap(*Filter::parse("trace"), false);
    EXPECT_EQ(guarded("tavrix::desktop", "configure-event", 0, [] { return 7; }), 7);
    EXPECT_TRUE(cap.lines().empty());

    EXPECT_EQ(guarded("tavrix::desktop", "configure-event", -1, refused), -1);
    // 42 is not a std::exception, so there is no what() to print and a fixed text takes its place.
    EXPECT_EQ(guarded("tavrix::desktop", "decide-policy", nullptr, []() -> const char* { throw 42; }), nullptr);
    int ran = 0;
    // A callback without a result is given no neutral answer.
    guarded("tavrix::keyboard_hook::platform", "record", [&] {
        ++ran;
        throw std::logic_error("no key");
    });
    EXPECT_EQ(ran, 1);
    const auto lines = cap.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].ends_with(
        " ERROR tavrix::desktop: Exception in a callback callback=configure-event error=the window is gone"))
        << lines[0];
    EXPECT_TRUE(lines[1].ends_with(
        " ERROR tavrix::desktop: Exception in a callback callback=decide-policy error=an exception of an unknown type"))
        << lines[1];
    EXPECT_TRUE(lines[2].ends_with(
        " ERROR tavrix::keyboard_hook::platform: Exception in a callback callback=record error=no key"))
        << lines[2];
}

TEST(Guarded, ANeutralAnswerMadeByAFunctionRunsOnlyAfterAThrow) {
    Capture cap(*Filter::parse("trace"), false);
    std::vector<std::string> steps;
    // A neutral answer given as a function can have effects of its own, so `steps` records when it
    // runs.
    const auto refuse = [&] {
        steps.push_back("refused");
        return false;
    };
    EXPECT_TRUE(guarded("t", "decide-policy", refuse, [&] {
        steps.push_back("decided");
        return true;
    }));
    EXPECT_FALSE(guarded("t", "decide-policy", refuse, [&]() -> bool {
        steps.push_back("threw");
        throw std::runtime_error("bad uri");
    }));
    EXPECT_EQ(steps, (std::vector<std::string>{"decided", "threw", "refused"}));
    ASSERT_EQ(cap.lines().size(), 1u);

    // A neutral answer that throws too is logged as well; the callback still returns.
    guarded("t", "download-started", [] { throw std::runtime_error("cannot cancel"); },
            [] { throw std::runtime_error("cannot start"); });
    const auto lines = cap.lines();
    // Reading lines() clears nothing: this is the one earlier line plus two new ones, the
    // callback's own error before that of the neutral answer.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[1].ends_with("callback=download-started error=cannot start")) << lines[1];
    EXPECT_TRUE(lines[2].ends_with("callback=download-started error=cannot cancel")) << lines[2];
}

}  // namespace
}  // namespace tavrix::log
