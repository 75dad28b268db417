/*
 * Tests the way from filter text to finished log line. Filter text is parsed into directives,
 * directly or through the environment readers; a Capture installs a filter and a colour choice,
 * and the records written after that are read back through lines() or text(). The filter, colour
 * and option tests compare values and need no Capture, while the output tests must create theirs
 * before logging. Two fixtures repeat the level-name and float checks under a Turkish locale,
 * whose case and decimal rules differ.
 */
#include "logging/log.hpp"

#include <cstdlib>
#include <optional>
#include <regex>
#include <thread>

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include "support/turkish_locale.hpp"

namespace tavrix::log {
namespace {

struct Probe {
    Level level;
    std::string_view target;
    bool passes;
};

// One filter text with the verdicts expected from it; the probes share a single parse.
struct FilterCase {
    const char* text;
    std::vector<Probe> probes;
};

TEST(LogFilter, DecidesByMostSpecificDirective) {
    // The most specific matching target wins, wherever it stands in the text: with
    // "warn,tavrix::rate_limiter=trace,tavrix=error" a Warn from tavrix::state is refused by
    // tavrix=error, although the bare warn would let it through. A target without a level passes
    // even Trace, and a target that nothing matches is off.
    const std::vector<FilterCase> cases = {
        {"tavrix=info,warn",
         {{Level::Info, "tavrix", true},
          {Level::Debug, "tavrix", false},
          {Level::Info, "tavrix::state", true},
          {Level::Debug, "tavrix::riot_api::client", false},
          {Level::Info, "hyper", false},
          {Level::Warn, "hyper", true},
          {Level::Error, "hyper::client", true},
          // a target that only shares a prefix is another target
          {Level::Info, "tavrixx", false}}},
        {"tavrix=debug",
         {{Level::Debug, "tavrix::state", true},
          {Level::Trace, "tavrix::state", false},
          {Level::Error, "reqwest", false}}},
        {"warn,tavrix::rate_limiter=trace,tavrix=error",
         {{Level::Trace, "tavrix::rate_limiter", true},
          {Level::Warn, "tavrix::state", false},
          {Level::Error, "tavrix::state", true},
          {Level::Warn, "other", true}}},
        {"tavrix::state", {{Level::Trace, "tavrix::state", true}, {Level::Error, "tavrix", false}}},
        {"tavrix=OFF,Info", {{Level::Error, "tavrix", false}, {Level::Info, "x", true}}},
        {" tavrix = debug , error ", {{Level::Debug, "tavrix", true}, {Level::Warn, "x", false}}},
        {"", {{Level::Error, "tavrix", false}, {Level::Error, "x", false}}},
    };
    for (const auto& c : cases) {
        const auto f = Filter::parse(c.text);
        // Asserted, since the probes below dereference f.
        ASSERT_TRUE(f.has_value()) << c.text;
        for (const auto& p : c.probes)
            EXPECT_EQ(f->enabled(p.level, p.target), p.passes)
                << "filter '" << c.text << "' target " << p.target << " level " << int(p.level);
    }
}

class LogFilterUnderTurkish : public test::TurkishLocaleTest {};

// "INFO" has a capital I, which the Turkish locale's <cctype> does not lower-case to "i".
TEST_F(LogFilterUnderTurkish, LevelNamesFoldInAscii) {
    const auto f = Filter::parse("tavrix=INFO,tavrix::state=Trace,ERROR");
    ASSERT_TRUE(f.has_value());
    EXPECT_TRUE(f->enabled(Level::Info, "tavrix"));
    EXPECT_FALSE(f->enabled(Level::Debug, "tavrix"));
    EXPECT_TRUE(f->enabled(Level::Trace, "tavrix::state"));
    EXPECT_FALSE(f->enabled(Level::Warn, "other"));
    // \xC4\xB0 is the UTF-8 form of the dotted capital I, which Turkish lower-cases to "i".
    // Folding covers ASCII only, so this level name is unreadable and the parse fails.
    EXPECT_FALSE(Filter::parse("tavrix=\xC4\xB0NFO").has_value());
}

TEST(LogFilter, OneUnreadableDirectiveDropsTheWholeText) {
    // The bad directives are an unknown level, an empty target, a space inside a target, a span
    // and a second equals sign.
    for (const char* text : {"tavrix=verbose", "tavrix=debug,=info", "tavrix=debug,a b", "tavrix[span]=debug",
                             "tavrix=debug=info", "tavrix=info,hyper=loud"}) {
        EXPECT_FALSE(Filter::parse(text).has_value()) << text;
        // the variable then gives the default filter, not the readable part
        const Filter f = filter_from_env(text);
        EXPECT_EQ(f.directives(), Filter::default_filter().directives()) << text;
    }
}

TEST(LogFilter, EnvironmentValues) {
    EXPECT_EQ(filter_from_env(nullptr).directives(), Filter::default_filter().directives());
    // Bytes that are not valid UTF-8 count like an unset variable.
    EXPECT_EQ(filter_from_env("\xff\xfe").directives(), Filter::default_filter().directives());
    // set but empty: nothing passes
    const Filter empty = filter_from_env("");
    EXPECT_TRUE(empty.directives().empty());
    EXPECT_FALSE(empty.enabled(Level::Error, "tavrix"));
    // With no directives there is no level to find, so the result is Off.
    EXPECT_EQ(empty.lowest(), Level::Off);
    const Filter debug = filter_from_env("tavrix=debug");
    EXPECT_TRUE(debug.enabled(Level::Debug, "tavrix::state"));
    EXPECT_FALSE(debug.enabled(Level::Error, "other"));
}

TEST(LogColor, NoColorDecision) {
    struct Case {
        const char* value;
        bool color;
    };
    // The value is not read as a switch: "0" turns colour off just as "1" does. Unset, empty and
    // non-UTF-8 values leave it on.
    for (const auto& c : std::vector<Case>{{nullptr, true}, {"", true}, {"1", false}, {"0", false},
                                           {"\xc3\x28", true}}) {
        EXPECT_EQ(color_from_env(c.value), c.color) << (c.value ? c.value : "(unset)");
    }
}

TEST(LogOptions, ReadFromTheEnvironment) {
    struct Case {
        const char* filter;    // nullptr: unset
        const char* no_color;  // nullptr: unset
        std::vector<Directive> directives;
        bool color;
    };
    // The empty target stands for records that no named directive covers; those need at least
    // Warn.
    const std::vector<Directive> defaults = {{"tavrix", Level::Info}, {"", Level::Warn}};
    const std::vector<Case> cases = {
        {nullptr, nullptr, defaults, true},
        {"tavrix=debug", "1", {{"tavrix", Level::Debug}}, false},
        {"tavrix=debug,tavrix::state=loud", "", defaults, true},
        {"", "yes", {}, false},
    };
    // Copies the value, because the pointer from getenv may not survive the setenv and unsetenv
    // calls below.
    const auto keep = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    // The variables belong to the whole process, so the old values are put back after the loop for
    // the tests that follow. The loop uses EXPECT because a failed ASSERT would return before
    // that.
    const auto old_filter = keep(kFilterVariable);
    const auto old_color = keep("NO_COLOR");
    const auto set = [](const char* name, const char* value) {
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    };
    for (const auto& c : cases) {
        set(kFilterVariable, c.filter);
        set("NO_COLOR", c.no_color);
        const Options o = options_from_env();
        EXPECT_EQ(o.filter.directives(), c.directives) << (c.filter ? c.filter : "(unset)");
        EXPECT_EQ(o.color, c.color) << (c.no_color ? c.no_color : "(unset)");
        EXPECT_EQ(o.output, Output::Stdout);
    }
    set(kFilterVariable, old_filter ? old_filter->c_str() : nullptr);
    set("NO_COLOR", old_color ? old_color->c_str() : nullptr);
}

TEST(LogOutput, LineLayoutWithFields) {
    Capture cap(Filter::default_filter(), false);
    info("tavrix", "Tavrix starting");
    info("tavrix::state", "Migrating config from old app data directory",
         {{"old", std::string("/home/u/.local/share/old")}, {"new", "/home/u/.local/share/new"}});
    // The largest 64-bit unsigned value would come out negative if it passed through a signed
    // type. The line break in body is written as a backslash and an n, which keeps the record on
    // one line.
    warn("tavrix::riot_api::client", "Unexpected answer",
         {{"status", 503}, {"retry", true}, {"body", "line1\nline2"}, {"big", std::uint64_t{18446744073709551615u}}});
    debug("tavrix::state", "hidden");
    const auto lines = cap.lines();
    ASSERT_EQ(lines.size(), 3u) << cap.text();
    const std::regex stamp(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z )");
    for (const auto& l : lines) EXPECT_TRUE(std::regex_search(l, stamp)) << l;
    // The stamp is 27 characters and a space, so offset 28 is where the level starts, padded on
    // the left to five places.
    EXPECT_EQ(lines[0].substr(28), " INFO tavrix: Tavrix starting");
    EXPECT_EQ(lines[1].substr(28),
              " INFO tavrix::state: Migrating config from old app data directory old=/home/u/.local/share/old "
              "new=/home/u/.local/share/new");
    EXPECT_EQ(lines[2].substr(28),
              " WARN tavrix::riot_api::client: Unexpected answer status=503 retry=true body=line1\\nline2 "
              "big=18446744073709551615");
    EXPECT_EQ(cap.text().find('\x1b'), std::string::npos);
}

TEST(LogOutput, ColoursOnlyWhenAsked) {
    for (const bool color : {true, false}) {
        Capture cap(Filter::default_filter(), color);
        error("tavrix", "boom", {{"error", "disk full"}});
        const std::string text = cap.text();
        // Both sides are bools, so one check covers both directions: the red sequence must be
        // present with colour and absent without it.
        EXPECT_EQ(text.find("\x1b[31mERROR\x1b[0m") != std::string::npos, color) << text;
        EXPECT_EQ(text.find('\x1b') != std::string::npos, color) << text;
        EXPECT_NE(text.find("boom"), std::string::npos);
    }
}

TEST(LogOutput, EnabledFollowsTheInstalledFilter) {
    {
        // The filter is in force while the Capture lives; the braces end this one before the next
        // is made.
        Capture cap(*Filter::parse("tavrix=debug"), false);
        EXPECT_TRUE(enabled(Level::Debug, "tavrix::state"));
        EXPECT_FALSE(enabled(Level::Error, "other"));
        EXPECT_FALSE(enabled(Level::Trace, "tavrix"));
    }
    {
        Capture cap(Filter{}, false);
        EXPECT_FALSE(enabled(Level::Error, "tavrix"));
        error("tavrix", "dropped");
        EXPECT_EQ(cap.text(), "");
    }
}

TEST(LogOutput, FieldValueForms) {
    Capture cap(*Filter::parse("trace"), false);
    // Floats take a short form, so 300.0 loses its point. The tab and the byte 0x01 come out as
    // visible escapes.
    info("t", "m", {{"f", 0.1}, {"g", 300.0}, {"neg", -7}, {"no", false}, {"ctl", "a\tb\x01"}});
    const auto lines = cap.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with(" INFO t: m f=0.1 g=300 neg=-7 no=false ctl=a\\tb\\x01")) << lines[0];
}

class LogOutputUnderTurkish : public test::TurkishLocaleTest {};

TEST_F(LogOutputUnderTurkish, FloatFieldsKeepTheirPoint) {
    Capture cap(*Filter::parse("trace"), false);
    // A Turkish decimal comma would give f=0,1 here.
    info("t", "m", {{"f", 0.1}, {"g", 2.5}});
    const auto lines = cap.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with(" INFO t: m f=0.1 g=2.5")) << lines[0];
}

TEST(LogOutput, DirectSpdlogRecordsPassTheSameFilter) {
    Capture cap(*Filter::parse("tavrix::runtime=error,spdlog=warn"), false);
    // A leading [target] is cut from a direct spdlog message and becomes its target. A message
    // without one gets the target spdlog, which the filter above holds to warn.
    spdlog::error("[tavrix::runtime] task failed error={}", "boom");
    spdlog::info("[tavrix::runtime] not shown");
    spdlog::warn("plain record");
    spdlog::info("plain info, not shown");
    const auto lines = cap.lines();
    ASSERT_EQ(lines.size(), 2u) << cap.text();
    EXPECT_TRUE(lines[0].ends_with("ERROR tavrix::runtime: task failed error=boom")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with(" WARN spdlog: plain record")) << lines[1];
}

TEST(LogOutput, ConcurrentWritersKeepWholeLines) {
    Capture cap(Filter::default_filter(), false);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            // Four threads of 200 records make the 800 lines expected below. t is captured by
            // value because the loop variable changes while the threads run.
            for (int i = 0; i < 200; ++i) info("tavrix", "event", {{"thread", t}, {"i", i}});
        });
    // All writers must be done before the lines are read, or the count would vary.
    for (auto& th : threads) th.join();
    const auto lines = cap.lines();
    ASSERT_EQ(lines.size(), 800u);
    // Anchored at both ends, so a line that is cut short or mixed with another fails. The order
    // between threads is left open.
    const std::regex whole(R"(^\S+  INFO tavrix: event thread=\d i=\d+$)");
    for (const auto& l : lines) ASSERT_TRUE(std::regex_match(l, whole)) << l;
}

}  // namespace
}  // namespace tavrix::log
