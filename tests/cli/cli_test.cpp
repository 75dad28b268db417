// Runs the built tavrix-cli binary.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "support/cli_process.hpp"
#include "support/fake_server.hpp"
#include "support/files.hpp"
#include "tavrix/build_config.hpp"

using tavrix::test::read_file;
using tavrix::test::TempDir;
using tavrix::test::write_file;

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDefaultCompact =
    R"({"baseFlashCdSec":300.0,"cosmicInsightHaste":18.0,"overlayX":100,"overlayY":100,"overlayOpacity":0.85,)"
    R"("overlayFontSize":14,"overlayWidth":260,"overlayHeight":160,"overlayEnabled":true,)"
    R"("hotkeyToggleOverlay":"Alt+`","hotkeyEnemy1":"Alt+1","hotkeyEnemy2":"Alt+2","hotkeyEnemy3":"Alt+3",)"
    R"("hotkeyEnemy4":"Alt+4","hotkeyEnemy5":"Alt+5","hotkeyReset1":"Alt+Shift+1","hotkeyReset2":"Alt+Shift+2",)"
    R"("hotkeyReset3":"Alt+Shift+3","hotkeyReset4":"Alt+Shift+4","hotkeyReset5":"Alt+Shift+5","autoStart":false,)"
    R"("minimizeToTray":true,"spectatorPollIntervalSec":5.0,"platform":"NA","lastGameName":"","lastTagLine":"",)"
    R"("searchHistory":[],"skillOverlayEnabled":false,"objectiveOverlayEnabled":false,)"
    R"("benchmarkOverlayEnabled":false,"loadingInsightsEnabled":false,"theme":"dark-cyber"})";

constexpr std::string_view kSavedPretty = R"({
  "baseFlashCdSec": 300.0,
  "cosmicInsightHaste": 18.0,
  "overlayX": -50,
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
  "searchHistory": [
    {
      "gameName": "Faker",
      "tagLine": "KR1",
      "platform": "KR"
    }
  ],
  "skillOverlayEnabled": false,
  "objectiveOverlayEnabled": false,
  "benchmarkOverlayEnabled": false,
  "loadingInsightsEnabled": false,
  "theme": "light"
})";

struct CliRun {
    int code = -1;
    std::string out;
    std::string err;
};

// Environment changes for one run: a value, or nullopt to unset the variable.
using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Runs tavrix-cli with the arguments and stdin text; NO_COLOR keeps the log plain unless `env` says otherwise.
CliRun run_cli(const std::vector<std::string>& args, std::string_view input = {}, const EnvChanges& env = {}) {
    TempDir io{"tavrix-cli-test"};
    write_file(io.path() / "in", input);
    std::vector<std::string> argv_s = {TAVRIX_CLI_PATH};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argv_s) argv.push_back(s.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open((io.path() / "in").c_str(), O_RDONLY);
        const int out = ::open((io.path() / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open((io.path() / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::setenv("NO_COLOR", "1", 1);
        ::unsetenv("TAVRIX_LOG");
        ::unsetenv("TAVRIX_RIOT_API_KEY");
        for (const auto& [name, value] : env) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    CliRun r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = read_file(io.path() / "out");
    r.err = read_file(io.path() / "err");
    return r;
}

// Runs `tavrix-cli args... run` with the environment of run_cli: every line of `input` sent, its input closed, then
// what it answered once it exited (the answers wait in the pipe, so they stay below its 64 KiB).
CliRun run_session(const std::vector<std::string>& args, const std::vector<std::string>& input) {
    tavrix::test::CliProcess cli(
        TAVRIX_CLI_PATH, args,
        {.env = {{"NO_COLOR", "1"}, {"TAVRIX_LOG", std::nullopt}, {"TAVRIX_RIOT_API_KEY", std::nullopt}}});
    for (const auto& line : input) EXPECT_TRUE(cli.send(line)) << line;
    CliRun r;
    if (const auto status = cli.finish(std::chrono::seconds(60)); status && WIFEXITED(*status))
        r.code = WEXITSTATUS(*status);
    while (auto line = cli.read_line()) r.out += *line + "\n";
    r.err = cli.log();
    return r;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream s(text);
    for (std::string l; std::getline(s, l);) out.push_back(l);
    return out;
}

TEST(CliInvoke, GetSettingsOnAnEmptyDataDirectory) {
    TempDir dir{"tavrix-cli-test"};
    const fs::path data = dir.path() / "data";
    const CliRun r = run_cli({"--data-dir", data.string(), "invoke", "get_settings", "{}"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, std::string(kDefaultCompact) + "\n");
    EXPECT_FALSE(fs::exists(data)) << "reading the settings creates nothing";
    // without ARGS_JSON and without --data-dir too
    const CliRun bare = run_cli({"invoke", "get_settings"});
    EXPECT_EQ(bare.code, 0) << bare.err;
    EXPECT_EQ(bare.out, std::string(kDefaultCompact) + "\n");
}

TEST(CliInvoke, SaveSettingsWritesTheIndentedFile) {
    TempDir dir{"tavrix-cli-test"};
    const fs::path data = dir.path() / "data";
    const std::string config =
        R"({"config":{"overlayX":-50,"searchHistory":[{"gameName":"Faker","tagLine":"KR1","platform":"KR"}],"theme":"light"}})";
    const CliRun save = run_cli({"--data-dir", data.string(), "invoke", "save_settings", config});
    EXPECT_EQ(save.code, 0) << save.err;
    EXPECT_EQ(save.out, "null\n");
    EXPECT_EQ(read_file(data / "config.json"), kSavedPretty);
    // a later run reads it back
    const CliRun get = run_cli({"--data-dir", data.string(), "invoke", "get_settings"});
    EXPECT_EQ(get.code, 0);
    std::string expected(kDefaultCompact);
    expected.replace(expected.find(R"("overlayX":100)"), 14, R"("overlayX":-50)");
    expected.replace(expected.find(R"("searchHistory":[])"), 18,
                     R"("searchHistory":[{"gameName":"Faker","tagLine":"KR1","platform":"KR"}])");
    expected.replace(expected.find(R"("theme":"dark-cyber")"), 20, R"("theme":"light")");
    EXPECT_EQ(get.out, expected + "\n");
}

TEST(CliInvoke, ErrorsAndUsage) {
    TempDir dir{"tavrix-cli-test"};
    const std::string data = (dir.path() / "data").string();
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{"--data-dir", data, "invoke", "Get_Settings"}, 1, "Command Get_Settings not found\n"},
        {{"--data-dir", data, "invoke", "save_settings", "{}"}, 1,
         "invalid args `config` for command `save_settings`: command save_settings missing required key config\n"},
        {{"--data-dir", data, "invoke", "save_settings", R"({"config":{"overlayX":1e2}})"}, 1,
         "invalid args `config` for command `save_settings`: invalid type: floating point `100.0`, expected i32\n"},
        {{"--data-dir", data, "invoke", "get_settings", "{not json"}, 2, ""},
        {{"--data-dir", data}, 2, ""},
        {{"--data-dir"}, 2, ""},
        {{"--bogus", "run"}, 2, ""},
        {{"invoke"}, 2, ""},
        {{"walk"}, 2, ""},
        {{"invoke", "get_settings", "{}", "extra"}, 2, ""},
    };
    for (const auto& c : cases) {
        const CliRun r = run_cli(c.args);
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_EQ(r.code, c.code) << joined << r.err;
        EXPECT_EQ(r.out, c.out) << joined;
        if (c.code == 2) {
            EXPECT_FALSE(r.err.empty()) << joined;
        }
    }
}

TEST(CliRun, AnswersEveryLineByItsId) {
    TempDir dir{"tavrix-cli-test"};
    const std::string data = (dir.path() / "data").string();
    const std::vector<std::string> input = {
        R"({"id":1,"cmd":"get_settings","args":{}})",
        R"({"id":2,"cmd":"no_such"})",
        "",
        R"({"id":3,"cmd":"save_settings","args":{"config":"x"}})",
        R"({"id":"four","cmd":"get_settings"})",
        "garbage",
        R"({"id":6,"args":{}})"};
    const CliRun r = run_session({"--data-dir", data}, input);
    EXPECT_EQ(r.code, 0) << r.err;
    const auto lines = lines_of(r.out);
    const std::set<std::string> got(lines.begin(), lines.end());
    EXPECT_EQ(lines.size(), got.size());
    const std::set<std::string> expected = {
        R"({"id":1,"ok":)" + std::string(kDefaultCompact) + "}",
        R"({"id":2,"err":"Command no_such not found"})",
        R"({"id":3,"err":"invalid args `config` for command `save_settings`: invalid type: string \"x\", expected struct AppConfig"})",
        R"({"id":"four","ok":)" + std::string(kDefaultCompact) + "}",
        R"({"id":null,"err":"invalid request: expected value at line 1 column 1"})",
        R"({"id":6,"err":"invalid request: `cmd` must be a string"})",
    };
    EXPECT_EQ(got, expected) << r.out;
}

TEST(CliRun, ManySavesInFlightLeaveOneConsistentFile) {
    TempDir dir{"tavrix-cli-test"};
    const fs::path data = dir.path() / "data";
    std::vector<std::string> input;
    for (int i = 0; i < 20; ++i)
        input.push_back(R"({"id":)" + std::to_string(i) + R"(,"cmd":"save_settings","args":{"config":{"overlayX":)" +
                        std::to_string(i) + R"(,"theme":"t)" + std::to_string(i) + R"("}}})");
    const CliRun r = run_session({"--data-dir", data.string()}, input);
    EXPECT_EQ(r.code, 0) << r.err;
    const auto lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 20u) << r.out;
    for (const auto& l : lines) EXPECT_TRUE(l.ends_with(R"(,"ok":null})")) << l;
    const std::string file = read_file(data / "config.json");
    const auto x = file.find("\"overlayX\": ");
    ASSERT_NE(x, std::string::npos);
    const std::string n = file.substr(x + 12, file.find(',', x) - x - 12);
    EXPECT_NE(file.find("\"theme\": \"t" + n + "\""), std::string::npos) << file;
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(data)) ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary files left";
}

// The process class the tests and benchmarks share, on a runner that ends at once: its end is seen without reaping
// it, a wait on the log stops there, and the status and the kept log survive.
TEST(CliRun, ProcessEndAndLogAsTheClassSeesThem) {
    TempDir dir{"tavrix-cli-test"};
    const fs::path log = dir.path() / "cli.log";
    {
        tavrix::test::CliProcess cli(TAVRIX_CLI_PATH, {"--bogus"}, {.log = log, .kill_at_end = true});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (cli.running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(cli.running());
        EXPECT_TRUE(cli.wait_log("unknown option --bogus", std::chrono::seconds(5))) << cli.log();
        const auto before = std::chrono::steady_clock::now();
        EXPECT_FALSE(cli.wait_log("never written", std::chrono::seconds(30)));
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10)) << "waited for an ended process";
        EXPECT_EQ(cli.read_line(std::chrono::seconds(5)), std::nullopt);
        const auto status = cli.finish(std::chrono::seconds(5));
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 2);
    }
    EXPECT_NE(read_file(log).find("usage: tavrix-cli"), std::string::npos) << "the given log is kept";
}

TEST(CliSetup, MigratesTheFormerDirectoryAndLogsToStderr) {
    TempDir dir{"tavrix-cli-test"};
    const fs::path data = dir.path() / tavrix::build::kAppIdentifier;
    write_file(dir.path() / tavrix::build::kFormerIdentifier / "config.json", R"({"theme":"migrated"})");
    const CliRun r = run_cli({"--data-dir", data.string(), "invoke", "get_settings"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find(R"("theme":"migrated"})"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(" INFO tavrix::state: Migrating config from old app data directory old=" +
                         (dir.path() / tavrix::build::kFormerIdentifier).string() + " new=" + data.string()),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find("Migrating"), std::string::npos) << "the log stays off stdout";
}

TEST(CliSetup, LogFilterAndColourFromTheEnvironment) {
    struct Case {
        std::optional<std::string> filter;
        std::optional<std::string> no_color;
        bool logged;
        bool colored;
    };
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, true, true},
        {std::nullopt, "", true, true},
        {std::nullopt, "1", true, false},
        {"tavrix=debug", "1", true, false},
        {"tavrix::state=warn", "1", false, false},
        // one unreadable directive: the default filter, and no message about it
        {"tavrix::state=warn,tavrix=nonsense", "1", true, false},
        // set but empty: nothing at all
        {"", std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        const std::string label =
            "TAVRIX_LOG=" + c.filter.value_or("(unset)") + " NO_COLOR=" + c.no_color.value_or("(unset)");
        TempDir dir{"tavrix-cli-test"};
        const fs::path data = dir.path() / tavrix::build::kAppIdentifier;
        write_file(dir.path() / tavrix::build::kFormerIdentifier / "config.json", "{}");
        const CliRun r = run_cli({"--data-dir", data.string(), "--riot-key", "RGAPI-00000000-0000-0000-0000-000000000000",
                                  "invoke", "get_settings"},
                                 {},
                                 {{"TAVRIX_LOG", c.filter}, {"NO_COLOR", c.no_color}});
        EXPECT_EQ(r.code, 0) << label << ": " << r.err;
        EXPECT_EQ(r.out, std::string(kDefaultCompact) + "\n") << label;
        const auto lines = lines_of(r.err);
        if (c.logged) {
            ASSERT_EQ(lines.size(), 1u) << label << ": " << r.err;
            EXPECT_NE(lines[0].find("Migrating config from old app data directory"), std::string::npos) << label;
            EXPECT_EQ(lines[0].find('\x1b') != std::string::npos, c.colored) << label << ": " << lines[0];
        } else {
            EXPECT_EQ(r.err, "") << label;
        }
    }
}

std::string host_of(std::string_view base) { return std::string(base.substr(base.find("://") + 3)); }

std::vector<std::string> hook_args(const tavrix::test::FakeServer& server, const std::vector<std::string>& hosts,
                                   bool with_ca = true) {
    std::vector<std::string> args;
    for (const auto& entry : server.connect_to(hosts)) {
        args.push_back("--connect-to");
        args.push_back(entry);
    }
    if (with_ca) {
        args.push_back("--ca-file");
        args.push_back(server.ca_file());
    }
    return args;
}

TEST(CliHooks, ConnectToAndCaFileReachEveryClient) {
    using tavrix::test::Reply;
    tavrix::test::FakeServer server;
    const std::string ddragon = host_of(tavrix::build::kDdragonBase);
    server.route(ddragon, "/api/versions.json", {Reply::json(R"(["14.3.1","14.2.1"])")});
    TempDir dir{"tavrix-cli-test"};
    std::vector<std::string> args = hook_args(server, {ddragon});
    args.insert(args.end(), {"--data-dir", (dir.path() / "data").string(), "invoke", "get_ddragon_version"});
    const CliRun ok = run_cli(args);
    EXPECT_EQ(ok.code, 0) << ok.err;
    EXPECT_EQ(ok.out, "\"14.3.1\"\n");
    ASSERT_EQ(server.request_count(), 1u);
    EXPECT_EQ(server.requests()[0].host, ddragon);

    // without the test CA the server's certificate is refused
    std::vector<std::string> no_ca = hook_args(server, {ddragon}, false);
    no_ca.insert(no_ca.end(), {"--data-dir", (dir.path() / "data").string(), "invoke", "get_ddragon_version"});
    const CliRun refused = run_cli(no_ca);
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.out.starts_with("HTTP request failed: ")) << refused.out;
    EXPECT_EQ(server.request_count(), 1u);
}

TEST(CliRun, AnswersArriveAsCallsFinish) {
    using tavrix::test::Reply;
    tavrix::test::FakeServer server;
    const std::string backend = host_of(tavrix::build::kBackendBase);
    server.route(backend, "/api/v1/health",
                 {Reply::json(R"({"status":"ok","patch":"14.3","lastSync":"now"})").after(std::chrono::milliseconds(800))});
    TempDir dir{"tavrix-cli-test"};
    std::vector<std::string> args = hook_args(server, {backend});
    args.insert(args.end(), {"--data-dir", (dir.path() / "data").string()});
    const CliRun r = run_session(args, {R"({"id":1,"cmd":"get_workers_health"})", R"({"id":2,"cmd":"get_settings"})"});
    EXPECT_EQ(r.code, 0) << r.err;
    const auto lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    EXPECT_EQ(lines[0], R"({"id":2,"ok":)" + std::string(kDefaultCompact) + "}");
    EXPECT_TRUE(lines[1].starts_with(R"({"id":1,"ok":)")) << lines[1];
    EXPECT_NE(lines[1].find(R"("status":"ok")"), std::string::npos) << lines[1];
}

}  // namespace
