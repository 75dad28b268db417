/*
 * Checks how an AppConfig travels between memory and config.json: loading, saving, the poll
 * interval derived from it, and its conversion to and from JSON. The tests that touch files work
 * in a fresh TempDir, call load_config or save_config on it, then compare the resulting record,
 * the exact file text or the directory's entries. One pretty-printed default text serves as the
 * reference for the save tests, which patch single values into it, and for the compact form.
 * Loading is all or nothing: text that fails anywhere yields a complete default record, with no
 * error and no log output. Saving reports failures through its result instead and must leave
 * whatever stood there before intact.
 */
#include "state/config.hpp"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <future>
#include <limits>
#include <set>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "json/document.hpp"
#include "logging/log.hpp"
#include "support/files.hpp"

using tavrix::test::read_file;
using tavrix::test::TempDir;
using tavrix::test::write_file;

namespace tavrix::state {
namespace {

namespace fs = std::filesystem;

// The default record as config.json holds it.
constexpr std::string_view kDefaultPretty = R"({
  "baseFlashCdSec": 300.0,
  "cosmicInsightHaste": 18.0,
  "overlayX": 100,
  "overlayY": 100,
  "overlayOpacity": 0.85,
  "overlayFontSize": 14,
  "overlayWidth": 260,
  "overlayHeight": 160,
  "overlayEnabled": true,
  "hotkeyToggleOverlay": "Alt+`",
  "hotkeyEnemy1": "Alt+1",
  "hotkeyEnemy2": "Alt+2",
  "hotkeyEnemy3": "Alt+3",
  "hotkeyEnemy4": "Alt+4",
  "hotkeyEnemy5": "Alt+5",
  "hotkeyReset1": "Alt+Shift+1",
  "hotkeyReset2": "Alt+Shift+2",
  "hotkeyReset3": "Alt+Shift+3",
  "hotkeyReset4": "Alt+Shift+4",
  "hotkeyReset5": "Alt+Shift+5",
  "autoStart": false,
  "minimizeToTray": true,
  "spectatorPollIntervalSec": 5.0,
  "platform": "NA",
  "lastGameName": "",
  "lastTagLine": "",
  "searchHistory": [],
  "skillOverlayEnabled": false,
  "objectiveOverlayEnabled": false,
  "benchmarkOverlayEnabled": false,
  "loadingInsightsEnabled": false,
  "theme": "dark-cyber"
})";

// Builds n entries that differ in gameName alone, so both order and count can be checked. For n =
// 2 the names are P0 and P1; the comma goes in front of every element but the first, and n = 0
// gives "[]".
std::string history_array(int n) {
    std::string s = "[";
    for (int i = 0; i < n; ++i) {
        if (i) s += ',';
        s += R"({"gameName":"P)" + std::to_string(i) + R"(","tagLine":"T","platform":"EUW"})";
    }
    return s + "]";
}

// The default record in array form, with the first element replaced.
std::string array_form(std::string_view first, bool extra) {
    // The caller's element is followed by 31 fixed ones, which makes 32, one for each member of
    // the record in the order of kDefaultPretty. With extra set, a 33rd element is appended. A
    // member added to the record, removed or moved needs the same change here.
    std::string s = "[";
    s += first;
    s += R"(,18.0,100,100,0.85,14,260,160,true,"Alt+`","Alt+1","Alt+2","Alt+3","Alt+4","Alt+5","Alt+Shift+1",)";
    s += R"("Alt+Shift+2","Alt+Shift+3","Alt+Shift+4","Alt+Shift+5",false,true,5.0,"NA","","",[],false,false,)";
    s += R"(false,false,"dark-cyber")";
    if (extra) s += ",0";
    return s + "]";
}

// `levels` objects, each the value of the one key of the one around it.
std::string nested_objects(int levels) {
    // nested_objects(2) gives {"a":{"a":1}}: the innermost value is a plain number and adds no
    // level. levels must not be negative, because the cast would turn it into a huge brace count.
    std::string s;
    for (int i = 0; i < levels; ++i) s += "{\"a\":";
    s += "1";
    s += std::string(static_cast<std::size_t>(levels), '}');
    return s;
}

// Starts from a default record and applies the one change, so an expected value spells out just
// the members in which it differs from the defaults.
AppConfig with(auto change) {
    AppConfig c;
    change(c);
    return c;
}

// text holds the raw bytes of the file, which lets a case carry a byte-order mark or invalid
// UTF-8. name is printed when a check fails.
struct LoadCase {
    std::string name;
    std::string text;
    AppConfig expected;
};

TEST(LoadConfig, FileVariants) {
    const AppConfig defaults;
    // Members that are absent keep their defaults and unknown keys are skipped, but a skipped
    // value must still be well-formed: [1,] under an unknown key discards the "light" theme next
    // to it. Where an error follows a good value, as in {"theme":"light"}x, the expected record is
    // the full default, which shows that nothing read before the error is kept.
    const std::vector<LoadCase> cases = {
        {"empty object", "{}", defaults},
        {"empty array", "[]", defaults},
        {"array of one float", "[1.5]", with([](AppConfig& c) { c.baseFlashCdSec = 1.5; })},
        {"32-element array", array_form("2.5", false), with([](AppConfig& c) { c.baseFlashCdSec = 2.5; })},
        {"33-element array", array_form("2.5", true), defaults},
        {"theme and unknown nested key", R"({"theme":"light","extra":{"a":[1,{"b":null}]}})",
         with([](AppConfig& c) { c.theme = "light"; })},
        {"theme twice", R"({"theme":"light","theme":"dark"})", defaults},
        {"overlayX null", R"({"overlayX":null})", defaults},
        {"overlayX 100.0", R"({"overlayX":100.0})", defaults},
        {"overlayX 1e2", R"({"overlayX":1e2})", defaults},
        {"overlayX 2147483648", R"({"overlayX":2147483648})", defaults},
        {"overlayX -50", R"({"overlayX":-50})", with([](AppConfig& c) { c.overlayX = -50; })},
        {"overlayY -2147483648", R"({"overlayY":-2147483648})",
         with([](AppConfig& c) { c.overlayY = -2147483648; })},
        {"integer for a float", R"({"baseFlashCdSec":250})", with([](AppConfig& c) { c.baseFlashCdSec = 250.0; })},
        {"float out of range", R"({"baseFlashCdSec":1e400})", defaults},
        {"string for a bool", R"({"autoStart":"true"})", defaults},
        {"byte-order mark", "\xEF\xBB\xBF{\"theme\":\"light\"}", defaults},
        {"trailing garbage", R"({"theme":"light"}x)", defaults},
        {"trailing second value", R"({"theme":"light"} {})", defaults},
        {"trailing whitespace", "{\"theme\":\"light\"} \t\r\n", with([](AppConfig& c) { c.theme = "light"; })},
        {"not UTF-8", "{\"theme\":\"l\xff\"}", defaults},
        {"a string", R"("config")", defaults},
        {"null", "null", defaults},
        {"history entry without platform", R"({"searchHistory":[{"gameName":"a","tagLine":"b"}]})", defaults},
        {"history entry as array",
         R"({"searchHistory":[["a","b","KR"]]})",
         with([](AppConfig& c) { c.searchHistory = {{"a", "b", "KR"}}; })},
        {"history entry as short array", R"({"searchHistory":[["a","b"]]})", defaults},
        {"history entry as long array", R"({"searchHistory":[["a","b","c","d"]]})", defaults},
        {"15 history entries", "{\"searchHistory\":" + history_array(15) + "}",
         with([](AppConfig& c) {
             // Mirrors history_array(15), P0 to P14 in that order: loading neither shortens nor
             // reorders the history.
             for (int i = 0; i < 15; ++i) c.searchHistory.push_back({"P" + std::to_string(i), "T", "EUW"});
         })},
        // the record is the first level: 127 levels in all are read, the 128th is not
        {"127 levels of unknown nesting",
         "{\"theme\":\"light\",\"x\":" + std::string(126, '[') + std::string(126, ']') + "}",
         with([](AppConfig& c) { c.theme = "light"; })},
        {"128 levels", "{\"theme\":\"light\",\"x\":" + std::string(127, '[') + std::string(127, ']') + "}",
         defaults},
        {"127 levels of objects", "{\"theme\":\"light\",\"x\":" + nested_objects(126) + "}",
         with([](AppConfig& c) { c.theme = "light"; })},
        {"128 levels of objects", "{\"theme\":\"light\",\"x\":" + nested_objects(127) + "}", defaults},
        {"escaped key", R"({"the\u006de":"light"})", with([](AppConfig& c) { c.theme = "light"; })},
        {"key in another letter case", R"({"Theme":"light"})", defaults},
        {"malformed unknown value", R"({"x":[1,],"theme":"light"})", defaults},
        {"history entry with a key twice",
         R"({"searchHistory":[{"gameName":"a","gameName":"b","tagLine":"c","platform":"d"}]})", defaults},
        {"empty file", "", defaults},
    };
    for (const auto& c : cases) {
        TempDir dir{"tavrix-config"};
        write_file(dir.path() / "config.json", c.text);
        // A new capture for each case, with the filter at trace so that even the most detailed
        // message would appear in cap.text().
        log::Capture cap(*log::Filter::parse("trace"));
        EXPECT_EQ(load_config(dir.path()), c.expected) << c.name;
        EXPECT_EQ(cap.text(), "") << c.name << ": a load never logs";
        // the file is never touched by a load
        EXPECT_EQ(read_file(dir.path() / "config.json"), c.text) << c.name;
    }
}

TEST(LoadConfig, MissingOrUnreadablePlaces) {
    TempDir dir{"tavrix-config"};
    log::Capture cap(*log::Filter::parse("trace"));
    // The directory exists here but holds no config.json, the state of a first start.
    EXPECT_EQ(load_config(dir.path()), AppConfig{});
    EXPECT_EQ(load_config(dir.path() / "does" / "not" / "exist"), AppConfig{});
    fs::create_directory(dir.path() / "config.json");
    // config.json exists at this point but is a directory, so there is something to find and
    // nothing to read as text.
    EXPECT_EQ(load_config(dir.path()), AppConfig{});
    // a file where the directory belongs
    write_file(dir.path() / "file", "{}");
    // The path looked up is file/config.json, whose parent is a regular file. The "{}" inside that
    // file plays no part.
    EXPECT_EQ(load_config(dir.path() / "file"), AppConfig{});
    // Loading from a missing path must not create the directories on the way; creating them is
    // left to save_config.
    EXPECT_FALSE(fs::exists(dir.path() / "does"));
    EXPECT_EQ(cap.text(), "");
}

// What is no regular file of at most 64 MiB reads as the defaults, at once, and stays as it was.
TEST(LoadConfig, PipesDevicesAndHugeFilesGiveTheDefaults) {
    // Copied into a vector so that one more case can join the shared list.
    std::vector<tavrix::test::UnreadableKind> cases(std::begin(tavrix::test::kUnreadableKinds),
                                                    std::end(tavrix::test::kUnreadableKinds));
    // a record that would read, padded with spaces past the bound
    cases.push_back({"valid record past 64 MiB", [](const fs::path& p) {
                         // The record takes 18 bytes and the padding 64 times 1 MiB, so the file
                         // ends 18 bytes past the bound. Trailing spaces are valid, and the theme
                         // differs from the default, so a load that ignored the size would return
                         // "padded" and fail the comparison.
                         std::ofstream out(p, std::ios::binary);
                         out << R"({"theme":"padded"})";
                         const std::string spaces(1 << 20, ' ');
                         for (int i = 0; i < 64; ++i) out << spaces;
                         return static_cast<bool>(out);
                     }});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir{"tavrix-config"};
        const fs::path path = dir.path() / "config.json";
        ASSERT_TRUE(c.make(path));
        // Taken before the load and compared afterwards, to show that the entry was neither
        // replaced nor altered.
        const std::string before = tavrix::test::file_identity(path);
        // a writer held open: a read that waited on the pipe would never end
        const int writer = fs::is_fifo(path) ? ::open(path.c_str(), O_RDWR | O_CLOEXEC) : -1;
        // Runs on its own thread so that a load that hangs becomes a test failure after five
        // seconds rather than a stuck test run.
        auto pending = std::async(std::launch::async, [&] { return load_config(dir.path()); });
        const bool answered = pending.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        // Must come before the assertion. If the load is still blocked on the pipe, closing the
        // last writer gives it end of file; otherwise the early return would destroy the future,
        // whose destructor waits for the thread to finish.
        if (writer >= 0) ::close(writer);
        ASSERT_TRUE(answered) << "no answer within 5 s";
        EXPECT_EQ(pending.get(), AppConfig{});
        EXPECT_EQ(tavrix::test::file_identity(path), before);
        EXPECT_EQ(tavrix::test::names_in(dir.path()), std::set<std::string>{"config.json"});
    }
}

TEST(SaveConfig, DefaultRecordExactText) {
    TempDir dir{"tavrix-config"};
    // Neither a nor b exists yet, so the save has to create both levels.
    const fs::path target = dir.path() / "a" / "b";
    ASSERT_TRUE(save_config(AppConfig{}, target).ok());
    const std::string text = read_file(target / "config.json");
    EXPECT_EQ(text, kDefaultPretty);
    EXPECT_EQ(text.size(), 888u);
    // The text has 34 lines, two braces and 32 members, and hence 33 line breaks: none follows the
    // closing brace.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 33);
    // nothing but config.json is left in the directory
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(target)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"config.json"});
}

TEST(SaveConfig, HistoryTextsAndRoundTrip) {
    TempDir dir{"tavrix-config"};
    AppConfig c;
    c.searchHistory = {{"Faker", "KR1", "KR"}, {"Ünïcödé \"q\"\\", "t\x01\n", "EUW"}};
    // The lowest 32-bit integer, which has to survive both directions without overflow.
    c.overlayX = -2147483648;
    c.baseFlashCdSec = 300;
    c.overlayOpacity = 1e21;
    c.theme = "light";
    ASSERT_TRUE(save_config(c, dir.path()).ok());
    const std::string text = read_file(dir.path() / "config.json");
    EXPECT_NE(text.find("  \"overlayX\": -2147483648,\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  \"baseFlashCdSec\": 300.0,\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  \"searchHistory\": [\n"
                        "    {\n"
                        "      \"gameName\": \"Faker\",\n"
                        "      \"tagLine\": \"KR1\",\n"
                        "      \"platform\": \"KR\"\n"
                        "    },\n"
                        "    {\n"
                        "      \"gameName\": \"Ünïcödé \\\"q\\\"\\\\\",\n"
                        "      \"tagLine\": \"t\\u0001\\n\",\n"
                        "      \"platform\": \"EUW\"\n"
                        "    }\n"
                        "  ],\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.back(), '}');
    // Equality over the whole record also covers what the text checks above leave out, such as the
    // opacity of 1e21 and the theme.
    EXPECT_EQ(load_config(dir.path()), c);
}

TEST(SaveConfig, AWholeNumberForAFloatIsWrittenBackAsAFloat) {
    TempDir dir{"tavrix-config"};
    write_file(dir.path() / "config.json", R"({"baseFlashCdSec":300,"cosmicInsightHaste":-2,"overlayOpacity":1})");
    const AppConfig read = load_config(dir.path());
    EXPECT_EQ(read.baseFlashCdSec, 300.0);
    ASSERT_TRUE(save_config(read, dir.path()).ok());
    // 300 equals the default and needs no edit. The other two members are patched in the reference
    // text: -2 must come back as -2.0 and 1 as 1.0.
    std::string expected(kDefaultPretty);
    expected.replace(expected.find("18.0"), 4, "-2.0");
    expected.replace(expected.find("0.85"), 4, "1.0");
    EXPECT_EQ(read_file(dir.path() / "config.json"), expected);
}

// JSON has no spelling for NaN or the infinities. The save still succeeds and writes null in their
// place, but that null costs the whole record on the next load, not just the one member.
TEST(SaveConfig, FloatsThatAreNotFiniteAreWrittenAsNull) {
    for (const double v : {std::nan(""), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()}) {
        TempDir dir{"tavrix-config"};
        AppConfig c;
        c.overlayOpacity = v;
        ASSERT_TRUE(save_config(c, dir.path()).ok());
        std::string expected(kDefaultPretty);
        expected.replace(expected.find("0.85"), 4, "null");
        EXPECT_EQ(read_file(dir.path() / "config.json"), expected) << v;
        // null fails the read of a float member: the next start has the defaults
        EXPECT_EQ(load_config(dir.path()), AppConfig{}) << v;
    }
}

TEST(SaveConfig, ReplacesTheOldFile) {
    TempDir dir{"tavrix-config"};
    // Longer than any text the save will write, so leftover bytes would show if the old file were
    // overwritten in place without being cut.
    write_file(dir.path() / "config.json", std::string(5000, 'x'));
    AppConfig c;
    c.theme = "light";
    ASSERT_TRUE(save_config(c, dir.path()).ok());
    EXPECT_EQ(load_config(dir.path()), c);
    // "light" is five characters shorter than "dark-cyber", so 888 becomes 883.
    EXPECT_EQ(read_file(dir.path() / "config.json").size(), 883u);
}

TEST(SaveConfig, FailuresLeaveTheOldFileAndNameTheStep) {
    {
        // config.json is a directory that cannot be replaced: the write fails, the old entry stays
        TempDir dir{"tavrix-config"};
        // The inner directory makes config.json non-empty and lets the test see that its content
        // survived the failed save.
        fs::create_directories(dir.path() / "config.json" / "keep");
        const auto r = save_config(AppConfig{}, dir.path());
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().to_string(), "Internal error: Failed to write config file: Is a directory");
        EXPECT_TRUE(fs::is_directory(dir.path() / "config.json" / "keep"));
        std::size_t entries = 0;
        for (const auto& e : fs::directory_iterator(dir.path())) entries += e.exists() ? 1 : 0;
        EXPECT_EQ(entries, 1u) << "no temporary file left behind";
    }
    {
        // a file stands where the directory belongs
        TempDir dir{"tavrix-config"};
        write_file(dir.path() / "file", "old");
        // Creating sub fails because its parent is a regular file, so this error names the
        // directory step and not the write step.
        const auto r = save_config(AppConfig{}, dir.path() / "file" / "sub");
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().to_string(), "Internal error: Failed to create config directory: Not a directory");
        EXPECT_EQ(read_file(dir.path() / "file"), "old");
    }
    {
        // the file system refuses the bytes part-way (a full disk): the old file stays whole
        TempDir dir{"tavrix-config"};
        write_file(dir.path() / "config.json", R"({"theme":"old"})");
        rlimit old_limit{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
        rlimit small = old_limit;
        // 100 bytes is well below the 888 of the default record, so the write runs into the limit
        // midway. Just the soft limit is lowered, which an unprivileged process may raise again.
        small.rlim_cur = 100;
        // By default SIGXFSZ ends the process. Ignored, it lets the write fail with "File too
        // large", so it has to be set before the limit takes effect.
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const auto r = save_config(AppConfig{}, dir.path());
        ::setrlimit(RLIMIT_FSIZE, &old_limit);
        // The limit and the handler belong to the whole process, so both are put back before the
        // first assertion that could leave the test early.
        std::signal(SIGXFSZ, old_handler);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().to_string(), "Internal error: Failed to write config file: File too large");
        EXPECT_EQ(read_file(dir.path() / "config.json"), R"({"theme":"old"})");
        EXPECT_EQ(load_config(dir.path()).theme, "old");
        std::size_t entries = 0;
        for (const auto& e : fs::directory_iterator(dir.path())) entries += e.exists() ? 1 : 0;
        EXPECT_EQ(entries, 1u) << "no temporary file left behind";
    }
}

// The expected range is 3 seconds to 24 hours, with fractions in between kept: 7.5 gives 7500 ms.
// Clamping has to come first because a 64-bit count of nanoseconds ends near 9.2e9 seconds, so
// converting 2^64 seconds or infinity would overflow. NaN, which compares false with any bound,
// must land on the lower limit.
TEST(SettingDurations, ClampedBeforeConversion) {
    using namespace std::chrono;
    struct Case {
        double seconds;
        steady_clock::duration expected;
    };
    const std::vector<Case> cases = {
        {5.0, seconds(5)},
        {3.0, seconds(3)},
        {2.9, seconds(3)},
        {-1e300, seconds(3)},
        {std::nan(""), seconds(3)},
        {7.5, milliseconds(7500)},
        {10.0, seconds(10)},
        {86400.0, hours(24)},
        {86400.5, hours(24)},
        {1.8446744073709552e19, hours(24)},  // 2^64 seconds
        {1e300, hours(24)},
        {std::numeric_limits<double>::infinity(), hours(24)},
    };
    for (const auto& c : cases) {
        AppConfig cfg;
        cfg.spectatorPollIntervalSec = c.seconds;
        EXPECT_EQ(poll_interval(cfg), c.expected) << c.seconds;
        EXPECT_GT(poll_interval(cfg).count(), 0);
    }
}

TEST(AppConfigJson, CompactFormAndValueRoad) {
    // the same members and value texts as the file, without any whitespace (no default text holds a blank)
    std::string expected;
    // Derives the compact text from the pretty one, so the two forms cannot drift apart in member
    // order or number format.
    for (const char ch : kDefaultPretty)
        if (ch != ' ' && ch != '\n') expected += ch;
    EXPECT_EQ(json::to_compact(AppConfig{}), expected);
    AppConfig two;
    two.searchHistory = {{"a", "b", "KR"}, {"c", "d", "EUW"}};
    const std::string compact = json::to_compact(two);
    // The fragment runs from the comma before searchHistory to the key after it, so it also pins
    // the place of the array within the record.
    EXPECT_NE(compact.find(R"(,"searchHistory":[{"gameName":"a","tagLine":"b","platform":"KR"},)"
                           R"({"gameName":"c","tagLine":"d","platform":"EUW"}],"skillOverlayEnabled":)"),
              std::string::npos)
        << compact;

    struct Case {
        std::string text;
        std::string error;  // empty: reads
    };
    const std::vector<Case> cases = {
        {R"({"theme":"x"})", ""},
        {R"("x")", "invalid type: string \"x\", expected struct AppConfig"},
        {array_form("1", false), ""},
        {array_form("1", true), "invalid length 33, expected fewer elements in array"},
        {R"({"searchHistory":[{"gameName":"a","tagLine":"b"}]})", "missing field `platform`"},
        {R"({"searchHistory":[["a"]]})", "invalid length 1, expected struct SearchHistoryEntry with 3 elements"},
    };
    for (const auto& c : cases) {
        auto doc = json::parse(c.text);
        // Each text is valid JSON, so parsing must succeed and any error comes from the conversion
        // to AppConfig. load_config hides these messages behind the defaults; here they are
        // compared word for word.
        ASSERT_TRUE(doc.ok()) << c.text;
        const auto r = json::from_document<AppConfig>(*doc);
        if (c.error.empty()) {
            EXPECT_TRUE(r.ok()) << c.text;
        } else {
            ASSERT_FALSE(r.ok()) << c.text;
            EXPECT_EQ(r.error().to_string(), c.error) << c.text;
        }
    }
    // Goes through from_text, the road from text to record in one call, and compares the bare
    // message instead of to_string().
    const auto dup = json::from_text<AppConfig>(R"({"theme":"a","theme":"b"})");
    ASSERT_FALSE(dup.ok());
    EXPECT_EQ(dup.error().message, "duplicate field `theme`");
}

}  // namespace
}  // namespace tavrix::state
