// The real program's pages in WebKitGTK under the test's own X display (Xvfb): the test build of the host starts
// against the fake Riot, Data Dragon and backend servers, looks up a real player of the shared fixtures (the
// start-up search with the last player of the settings), and shows the profile with its match cards. Screenshots
// of the search and profile pages in the dark-cyber and light themes go to the build's artifacts folder. A real
// match is then opened and walked through tab by tab (a screenshot of each), exported as JSON and CSV into a
// download folder of the test's own, and given a note that a restart of the program shows again. A champ-select
// session of a fake League client is shown with its build panel, whose rune page and item set reach that client.
// Every page of the main window is also drawn at 1024 by 700 and 1400 by 900 in every theme, with the fallback and
// the web fonts, and measured by the page tests' audit script inside WebKitGTK (with a made-up player where the
// shared fixtures are absent).
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "session_spawn.hpp"
#include "json/document.hpp"
#include "json/record.hpp"
#include "state/config.hpp"
#include "support/fake_league_client.hpp"
#include "support/fake_server.hpp"
#include "support/files.hpp"
#include "support/league_process.hpp"
#include "support/time_scale.hpp"
#include "tavrix/build_config.hpp"
#include "own_screen.hpp"
#include "desktop/assets.hpp"
#include "made_up_player.hpp"
// Last: Xlib's macros would rename words of the headers above.
#include "drawn_pages.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using tavrix::test::FakeServer;
using tavrix::test::Reply;
using tavrix::test::read_file;
using tavrix::test::write_file;
using Clock = std::chrono::steady_clock;

const fs::path kFixtures = TAVRIX_FIXTURES_DIR;
const fs::path kArtifacts = TAVRIX_ARTIFACTS_DIR;

std::string host_of(std::string url) {
    url = url.substr(url.find("://") + 3);
    return url.substr(0, url.find('/'));
}

bool wait_for(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = Clock::now() + tavrix::test::scaled(limit);
    while (Clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
}

using tavrix::test::shell_output;

// One start of the test host with a fresh home; stopped when it goes out of scope.
class HostRun {
public:
    // `app_dir`: the program's data folder when it must outlive this run (else one inside the run's home);
    // `downloads`: the download folder that the run's user-dirs.dirs names; `extra`: further arguments.
    // `font_dirs`: folders of font files that the run's fontconfig adds to the system's (the web fonts as local faces).
    HostRun(const std::string& name, const FakeServer& server, const std::string& theme, const tavrix::state::AppConfig* config,
            const fs::path& app_dir = {}, const fs::path& downloads = {}, const std::vector<std::string>& extra = {},
            const std::vector<fs::path>& font_dirs = {})
        : home_(fs::temp_directory_path() / ("tavrix-pages-e2e-" + name + "-" + std::to_string(getpid()))),
          log_(kArtifacts / ("pages-e2e-" + name + ".log")) {
        fs::remove_all(home_);
        for (const char* dir : {"data", "config", "state", "cache", "runtime", "app"}) fs::create_directories(home_ / dir);
        fs::permissions(home_ / "runtime", fs::perms::owner_all);
        const fs::path app = app_dir.empty() ? home_ / "app" : app_dir;
        fs::create_directories(app);
        if (config) write_file(app / "config.json", tavrix::json::to_pretty(*config));
        if (!downloads.empty()) write_file(home_ / "config" / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"" + downloads.string() + "\"\n");
        if (!font_dirs.empty()) tavrix::test::write_font_config(home_, font_dirs);

        std::vector<std::string> env = tavrix::test::session_env(home_, "tavrix=debug,warn");
        // Without a GPU the composited frames never reach the X window, so a screenshot would keep showing the
        // first paint; the plain drawing path keeps the window's pixels current.
        env.push_back("WEBKIT_DISABLE_COMPOSITING_MODE=1");
        std::vector<std::string> args = {TAVRIX_TEST_HOST, "--data-dir", app.string(),
                                         "--riot-key", "RGAPI-00000000-0000-0000-0000-000000000000", "--ca-file", server.ca_file(),
                                         "--theme", theme, "--report-cards"};
        for (const std::string& c : server.test_hooks().connect_to) {
            args.push_back("--connect-to");
            args.push_back(c);
        }
        args.insert(args.end(), extra.begin(), extra.end());
        fs::create_directories(kArtifacts);
        started_ = tavrix::test::spawn_in_session(pid_, log_, args, env) == 0;
    }

    ~HostRun() {
        if (started_ && !exited()) {
            kill(-pid_, SIGTERM);
            if (!wait_for([&] { return exited(); }, std::chrono::seconds(10))) kill(-pid_, SIGKILL);
            wait_for([&] { return exited(); }, std::chrono::seconds(5));
        }
        // The next run must not find this run's window.
        wait_for([&] { return window().empty(); }, std::chrono::seconds(20));
        std::error_code ec;
        fs::remove_all(home_, ec);
    }

    bool started() const { return started_; }
    bool exited() {
        if (!reaped_ && waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
        return reaped_;
    }
    std::string log() const { return fs::exists(log_) ? read_file(log_) : std::string(); }
    bool logged(const std::string& text) const { return log().find(text) != std::string::npos; }

    // The main window's X id, once mapped: the newest window of that title (X hands a later client higher ids).
    std::string window() const {
        const std::string out = shell_output("xdotool search --onlyvisible --name '^Tavrix$' 2>/dev/null");
        unsigned long best = 0;
        std::size_t pos = 0;
        while (pos < out.size()) {
            const std::size_t end = out.find('\n', pos);
            const std::string line = out.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) best = std::max(best, std::stoul(line));
            if (end == std::string::npos) break;
            pos = end + 1;
        }
        return best ? std::to_string(best) : std::string();
    }

    // Saves the main window as a PNG in the artifacts folder, once the page has painted (a window that is still
    // blank compresses to a few hundred bytes); the size in bytes of the last try.
    std::uintmax_t screenshot(const std::string& file) const {
        const fs::path shot = kArtifacts / file;
        std::uintmax_t size = 0;
        wait_for([&] {
            const std::string id = window();
            if (id.empty()) return false;
            shell_output("import -window " + id + " '" + shot.string() + "' 2>/dev/null");
            std::error_code ec;
            size = fs::file_size(shot, ec);
            if (ec) size = 0;
            return size > 20000;
        }, std::chrono::seconds(60));
        return size;
    }

private:
    fs::path home_;
    fs::path log_;
    pid_t pid_ = 0;
    bool started_ = false;
    bool reaped_ = false;
    int status_ = 0;
};

// The backend's champion statistics, as records of its own form: one champion of every tier.
const char* kTierList = R"([
  {"championId":103,"championKey":"Ahri","name":"Ahri","imageUrl":"","role":"mid","tier":"S+","winRate":0.523,"pickRate":0.081,
   "banRate":0.046,"avgKda":2.9,"matches":45210,"winRateChange":0.012,
   "counters":[{"championId":238,"championKey":"Zed","name":"Zed","imageUrl":"","winRate":0.55}]},
  {"championId":86,"championKey":"Garen","name":"Garen","imageUrl":"","role":"top","tier":"A","winRate":0.51,"pickRate":0.06,
   "banRate":0.02,"avgKda":2.1,"matches":1234,"winRateChange":-0.004,"counters":[]},
  {"championId":157,"championKey":"Yasuo","name":"Yasuo","imageUrl":"","role":"mid","tier":"OP","winRate":0.541,"pickRate":0.12,
   "banRate":0.21,"avgKda":2.4,"matches":88012,"winRateChange":0.02,"counters":[]},
  {"championId":99,"championKey":"Lux","name":"Lux","imageUrl":"","role":"support","tier":"S","winRate":0.517,"pickRate":0.07,
   "banRate":0.03,"avgKda":3.1,"matches":30410,"winRateChange":0.001,"counters":[]},
  {"championId":222,"championKey":"Jinx","name":"Jinx","imageUrl":"","role":"adc","tier":"B","winRate":0.502,"pickRate":0.09,
   "banRate":0.02,"avgKda":2.6,"matches":51200,"winRateChange":-0.01,"counters":[]},
  {"championId":17,"championKey":"Teemo","name":"Teemo","imageUrl":"","role":"top","tier":"C","winRate":0.489,"pickRate":0.04,
   "banRate":0.06,"avgKda":2.0,"matches":20100,"winRateChange":0.0,"counters":[]},
  {"championId":350,"championKey":"Yuumi","name":"Yuumi","imageUrl":"","role":"support","tier":"D","winRate":0.451,"pickRate":0.02,
   "banRate":0.01,"avgKda":2.2,"matches":9800,"winRateChange":-0.03,"counters":[]}
])";
// The tier list's champions other than Ahri, whose details the backend has too (each of its own tier).
struct TierChampion {
    int id;
    const char* key;
    const char* role;
    const char* tier;
};
const std::vector<TierChampion> kTierChampions = {
    {86, "Garen", "top", "A"}, {157, "Yasuo", "mid", "OP"}, {99, "Lux", "support", "S"},
    {222, "Jinx", "adc", "B"}, {17, "Teemo", "top", "C"}, {350, "Yuumi", "support", "D"}};

const char* kChampionDetail = R"({
  "champion":{"id":103,"championKey":"Ahri","name":"Ahri","title":"the Nine-Tailed Fox","imageUrl":"","roles":["mid"]},
  "stats":{"role":"mid","tier":"S+","winRate":0.523,"pickRate":0.081,"banRate":0.046,"avgKda":2.876,"matches":45210,"winRateChange":0.012},
  "builds":[{"buildName":"Burst","startingItems":[1056,2003],"coreItems":[6655,3020,4645],"boots":[],"situationalItems":[3089],"games":2100,"winRate":0.55}],
  "runes":[{"keystoneId":8112,"primaryTree":8100,"primaryRunes":[8112,8143],"secondaryTree":8200,"secondaryRunes":[8237],"statShards":[5008],
            "games":1800,"winRate":0.54,"pickRate":0.12}],
  "spells":[{"spell1":"Flash","spell2":"Ignite","games":1500,"winRate":0.523}],
  "skillOrders":[{"skillOrder":["Q","W","E","Q","Q","R","Q","E","Q","E","R","E","E","W","W","R","W","W"],"maxOrder":"Q > E > W","games":1200,"winRate":0.53}],
  "counters":[{"championId":238,"championKey":"Zed","name":"Zed","imageUrl":"","games":300,"winRate":0.45}],
  "strongCounters":[{"championId":99,"championKey":"Lux","name":"Lux","imageUrl":"","games":200,"winRate":0.58}]
})";

const char* kRunes = R"([{"treeId":8100,"slots":{"0":[{"id":8112,"runeKey":"Electrocute","name":"Electrocute","iconUrl":"","description":""}],
  "1":[{"id":8143,"runeKey":"SuddenImpact","name":"Sudden Impact","iconUrl":"","description":""}]}},
  {"treeId":8200,"slots":{"2":[{"id":8237,"runeKey":"Scorch","name":"Scorch","iconUrl":"","description":""}]}},
  {"treeId":5000,"slots":{"0":[{"id":5008,"runeKey":"Adaptive","name":"Adaptive Force","iconUrl":"","description":""}]}}])";

class PagesEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        skip_without_screen();
        if (IsSkipped()) return;
        if (!fs::exists(kFixtures)) GTEST_SKIP() << "the shared fixtures are absent";
        route_player();
    }

    void skip_without_screen() {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (Xvfb)";
        for (const char* tool : {"xdotool", "import", "compare", "dbus-run-session"})
            if (shell_output(std::string("command -v ") + tool).empty()) GTEST_SKIP() << tool << " is missing";
    }

    // The real player Iqushi#0511 on EUN1: the real account and ranked entries, a summoner, three real matches
    // with the player put into one participant's place, the real static-data version list and champion table.
    void route_player() {
        const std::string account = read_file(kFixtures / "account-v1.by-riot-id.EUN1_Iqushi-0511_2026-10.json");
        auto doc = tavrix::json::parse(account);
        ASSERT_TRUE(doc.ok());
        puuid = (*doc)["puuid"].get<std::string>();
        game_name = (*doc)["gameName"].get<std::string>();
        tag_line = (*doc)["tagLine"].get<std::string>();

        const std::string europe = "europe.api.riotgames.com";
        const std::string eun1 = "eun1.api.riotgames.com";
        server.route(europe, "/riot/account/v1/accounts/by-riot-id/" + game_name + "/" + tag_line, {Reply::json(account)});
        server.route(eun1, "/lol/summoner/v4/summoners/by-puuid/" + puuid,
                     {Reply::json(R"({"puuid":")" + puuid + R"(","profileIconId":6,"revisionDate":1760000000000,"summonerLevel":512})")});
        server.route(eun1, "/lol/league/v4/entries/by-puuid/" + puuid,
                     {Reply::json(read_file(kFixtures / "league-v4.entries-by-puuid.EUN1_Iqushi_2026-10.json"))});
        std::string ids = "[";
        for (const std::string id : {"EUW1_7261321891", "NA1_5018382378", "LA1_1568057368"}) {
            auto match = tavrix::json::parse(read_file(kFixtures / ("match-v5.match." + id + ".json")));
            ASSERT_TRUE(match.ok()) << id;
            (*match)["info"]["participants"][0]["puuid"] = puuid;
            (*match)["metadata"]["participants"][0] = puuid;
            server.route(europe, "/lol/match/v5/matches/" + id, {Reply::json(tavrix::json::to_compact_text(*match))});
            server.route(europe, "/lol/match/v5/matches/" + id + "/timeline", {Reply::json(read_file(kFixtures / ("match-v5.timeline." + id + ".json")))});
            ids += (ids.size() > 1 ? ",\"" : "\"") + id + "\"";
        }
        server.route(europe, "/lol/match/v5/matches/by-puuid/" + puuid + "/ids", {Reply::json(ids + "]")});

        const std::string versions = read_file(kFixtures / "ddragon.versions.2026_16.13.1.json");
        auto v = tavrix::json::parse(versions);
        ASSERT_TRUE(v.ok());
        ddragon_version = (*v)[0].get<std::string>();
        const std::string ddragon = host_of(tavrix::build::kDdragonBase);
        server.route(ddragon, "/api/versions.json", {Reply::json(versions)});
        server.route(ddragon, "/cdn/" + ddragon_version + "/data/en_US/champion.json",
                     {Reply::json(read_file(kFixtures / "ddragon.champion.en_US.15.4.1.json"))});
        server.route(host_of(tavrix::build::kBackendBase), "/api/v1/matches/" + puuid, {Reply::json("[]")});
    }

    // The screenshot of the page's n-th picture step, taken once the window shows something else than `before`
    // (the window repaints a moment after the page drew); then the page is let go on.
    std::uintmax_t picture(HostRun& run, int n, const std::string& file, std::uintmax_t before) {
        std::uintmax_t size = 0;
        wait_for([&] {
            size = run.screenshot(file);
            return size > 20000 && size != before;
        }, std::chrono::seconds(60));
        server.route(host_of(tavrix::build::kBackendBase), "/api/v1/champion/" + std::to_string(9000 + n), {Reply::json(kChampionDetail)});
        return size;
    }

    // The backend's tier list, the detail of each of its champions (Ahri's in full, the others' as Ahri's under
    // their own name, role and tier) and the rune table.
    void route_backend_pages() {
        const std::string backend = host_of(tavrix::build::kBackendBase);
        server.route(backend, "/api/v1/tierlist", {Reply::json(kTierList)});
        server.route(backend, "/api/v1/champion/103", {Reply::json(kChampionDetail)});
        for (const TierChampion& c : kTierChampions) {
            std::string detail = kChampionDetail;
            const auto swap = [&detail](const std::string& from, const std::string& to) {
                const std::size_t at = detail.find(from);
                ASSERT_NE(at, std::string::npos) << from;
                detail.replace(at, from.size(), to);
            };
            const std::string key = c.key;
            swap(R"("id":103,"championKey":"Ahri","name":"Ahri","title":"the Nine-Tailed Fox")",
                 R"("id":)" + std::to_string(c.id) + R"(,"championKey":")" + key + R"(","name":")" + key + R"(","title":"")");
            swap(R"("roles":["mid"])", R"("roles":[")" + std::string(c.role) + R"("])");
            swap(R"("role":"mid","tier":"S+")", R"("role":")" + std::string(c.role) + R"(","tier":")" + c.tier + R"(")");
            server.route(backend, "/api/v1/champion/" + std::to_string(c.id), {Reply::json(detail)});
        }
        server.route(backend, "/api/v1/runes", {Reply::json(kRunes)});
    }

    // The backend's pages, and the real apex league of the platform at that host.
    void route_league_pages(const std::string& platform_host) {
        route_backend_pages();
        server.route(platform_host, "/lol/league/v4/challengerleagues/by-queue/RANKED_SOLO_5x5",
                     {Reply::json(read_file(kFixtures / "league-v4.challengerleague.EUN1_RANKED_SOLO_5x5_2026-10_trimmed-5.json"))});
    }

    FakeServer server;
    std::string puuid, game_name, tag_line;
    // The player's platform as the page names it, as the Riot services do, and its host; the newest static data.
    std::string platform = "EUNE", platform_id = "EUN1", platform_host = "eun1.api.riotgames.com";
    std::string ddragon_version;
};

TEST_F(PagesEndToEnd, SearchAndProfileInBothThemes) {
    tavrix::state::AppConfig config;
    config.lastGameName = game_name;
    config.lastTagLine = tag_line;
    config.platform = "EUNE";
    for (const std::string theme : {"dark-cyber", "light"}) {
        SCOPED_TRACE(theme);
        std::uintmax_t search_shot = 0;
        {
            // A fresh start waits on the search page.
            HostRun run("search-" + theme, server, theme, nullptr);
            ASSERT_TRUE(run.started());
            ASSERT_TRUE(wait_for([&] { return run.exited() || run.logged("Command answered command=get_lcu_summoner"); },
                                 std::chrono::seconds(60))) << run.log();
            ASSERT_FALSE(run.exited()) << run.log();
            ASSERT_TRUE(wait_for([&] { return !run.window().empty(); }, std::chrono::seconds(20)));
            search_shot = run.screenshot("pages-search-" + theme + ".png");
            EXPECT_GT(search_shot, 20000u) << "a blank window";
            EXPECT_FALSE(run.logged("command=lookup_player")) << "nothing to search for";
        }
        {
            // With the last player in the settings the start-up search opens the profile.
            server.clear_requests();
            HostRun run("profile-" + theme, server, theme, &config);
            ASSERT_TRUE(run.started());
            ASSERT_TRUE(wait_for([&] { return run.exited() || run.logged("command=e2e-report:"); }, std::chrono::seconds(90)))
                << run.log();
            EXPECT_TRUE(run.logged("command=e2e-report:cards=3,page=page-profile")) << run.log();
            EXPECT_TRUE(run.logged("Command answered command=lookup_player ok=true")) << run.log();
            EXPECT_TRUE(run.logged("Command answered command=get_match_history ok=true")) << run.log();
            // The report comes from the page's script; give the window time to show the drawn profile.
            std::this_thread::sleep_for(std::chrono::seconds(3));
            const auto profile_shot = run.screenshot("pages-profile-" + theme + ".png");
            EXPECT_GT(profile_shot, 20000u) << "a blank window";
            EXPECT_NE(profile_shot, search_shot) << "the profile looks like the search page";
            // The two pictures differ over much of the window (a stale first paint differs only where the logo glows).
            const std::string differing = shell_output("compare -metric AE '" + (kArtifacts / ("pages-search-" + theme + ".png")).string() +
                                                      "' '" + (kArtifacts / ("pages-profile-" + theme + ".png")).string() +
                                                      "' null: 2>&1");
            EXPECT_GT(std::atol(differing.c_str()), 100000L) << "pixels that differ from the search page: " << differing;
            bool asked = false;
            for (const auto& r : server.requests()) asked = asked || r.target.find("/riot/account/v1/accounts/by-riot-id/") == 0;
            EXPECT_TRUE(asked);
        }
    }
}

// The value of one field of a report line, "" when the line or the field is missing.
std::string report_field(const std::string& log, const std::string& prefix, const std::string& field) {
    const std::size_t at = log.find("command=e2e-report:" + prefix);
    if (at == std::string::npos) return "";
    const std::size_t end = log.find_first_of(" \n", at);
    const std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const std::string key = field + "=";
    std::size_t pos = line.find(":" + key);
    if (pos == std::string::npos) pos = line.find("," + key);
    if (pos == std::string::npos) return "";
    const std::size_t from = pos + 1 + key.size();
    return line.substr(from, line.find(',', from) == std::string::npos ? std::string::npos : line.find(',', from) - from);
}

TEST_F(PagesEndToEnd, MatchDetailTabsExportAndANoteKeptOverARestart) {
    // Outlives both runs; its name is none of the runs' homes, which each run removes when it ends.
    const fs::path keep = fs::temp_directory_path() / ("tavrix-pages-e2e-kept-" + std::to_string(getpid()));
    fs::remove_all(keep);
    const fs::path app = keep / "app";
    const fs::path downloads = keep / "Downloads";
    tavrix::state::AppConfig config;
    config.lastGameName = game_name;
    config.lastTagLine = tag_line;
    config.platform = "EUNE";
    const std::string game = "7261321891";
    {
        HostRun run("match", server, "dark-cyber", &config, app, downloads, {"--walk", game, "--note", "Warded the river #1"});
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(wait_for([&] { return run.exited() || run.logged("command=e2e-report:analytics="); }, std::chrono::seconds(120)))
            << run.log();
        // The page found the analytics commands (a command the host lacks answers "not found").
        ASSERT_TRUE(run.logged("command=e2e-report:analytics=true")) << run.log();
        std::vector<std::uintmax_t> shots;
        for (const std::string tab : {"overview", "op-score", "team-analysis", "damage", "early-game", "vision", "timeline"}) {
            SCOPED_TRACE(tab);
            ASSERT_TRUE(wait_for([&] { return run.exited() || run.logged("command=e2e-report:tab=" + tab + ","); }, std::chrono::seconds(120)))
                << run.log();
            shots.push_back(run.screenshot("pages-match-" + tab + ".png"));
            EXPECT_GT(shots.back(), 20000u) << "a blank window";
        }
        ASSERT_TRUE(wait_for([&] { return run.exited() || run.logged("command=e2e-report:walk=done"); }, std::chrono::seconds(120)))
            << run.log();
        const std::string log = run.log();
        EXPECT_TRUE(run.logged("Command answered command=get_match_detail ok=true")) << log;
        // The real match: ten participants in the tables, ten OP Score cards with one MVP and the player's own.
        EXPECT_EQ(report_field(log, "tab=overview", "rows"), "10");
        EXPECT_EQ(report_field(log, "tab=op-score", "cards"), "10");
        EXPECT_EQ(report_field(log, "tab=op-score", "user"), "1");
        EXPECT_EQ(report_field(log, "tab=op-score", "mvp"), "1");
        EXPECT_EQ(report_field(log, "tab=team-analysis", "cards"), "6");
        EXPECT_EQ(report_field(log, "tab=team-analysis", "bars"), "60");
        // The real timeline of 24 frames: two lines of 24 points each.
        EXPECT_TRUE(run.logged("Command answered command=get_match_timeline ok=true")) << log;
        EXPECT_EQ(report_field(log, "tab=timeline", "paths"), "2");
        EXPECT_EQ(report_field(log, "tab=timeline", "points"), "24+24");
        EXPECT_TRUE(run.logged("Command answered command=get_damage_breakdown ok=true")) << log;
        EXPECT_EQ(report_field(log, "tab=damage", "entries"), "10");
        EXPECT_NE(report_field(log, "tab=overview", "skills"), "0");
        EXPECT_EQ(report_field(log, "tab=early-game", "rows"), "10");
        EXPECT_EQ(report_field(log, "tab=vision", "entries"), "10");
        EXPECT_EQ(report_field(log, "note", "note"), "Note%20saved");
        EXPECT_EQ(report_field(log, "export-json", "export-json"), "Exported%20as%20JSON");
        EXPECT_EQ(report_field(log, "export-csv", "export-csv"), "Exported%20as%20CSV");
        // Both files in the download folder of this run, under the match id.
        ASSERT_TRUE(wait_for([&] { return fs::exists(downloads / "EUW1_7261321891.csv"); }, std::chrono::seconds(30))) << log;
        ASSERT_TRUE(fs::exists(downloads / "EUW1_7261321891.json"));
        auto exported = tavrix::json::parse(read_file(downloads / "EUW1_7261321891.json"));
        ASSERT_TRUE(exported.ok());
        EXPECT_EQ((*exported)["metadata"]["matchId"], "EUW1_7261321891");
        const std::string csv = read_file(downloads / "EUW1_7261321891.csv");
        EXPECT_EQ(csv.substr(0, csv.find('\n')), "puuid,champion,kills,deaths,assists,damage,cs,vision,gold,win");
        // the header and one line per participant, each ending in a line feed
        EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 11) << csv;
        EXPECT_TRUE(run.logged("Download saved")) << log;
        // Every tab drew something of its own.
        std::sort(shots.begin(), shots.end());
        EXPECT_EQ(std::unique(shots.begin(), shots.end()) - shots.begin(), 7) << "two tabs look alike";
    }
    {
        // A restart on the same data folder shows the note again.
        HostRun run("match-restart", server, "dark-cyber", &config, app, downloads, {"--walk", game, "--read-note"});
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(wait_for([&] { return run.exited() || run.logged("command=e2e-report:note-field="); }, std::chrono::seconds(120)))
            << run.log();
        EXPECT_EQ(report_field(run.log(), "note-field", "note-field"), "Warded%20the%20river%20%231");
    }
    fs::remove_all(keep);
}

// The fake League client in champ select: the session given, the gameflow phase, and the session's update event told
// every 1.5 s, `times` times, so that the page hears it whenever it starts listening.
void in_champ_select(tavrix::test::FakeLeagueClient& lcu, std::string session, int times) {
    namespace t = tavrix::test;
    lcu.route("GET", "/lol-champ-select/v1/session", {Reply::json(std::move(session))});
    lcu.route("GET", "/lol-gameflow/v1/session", {Reply::json(R"({"phase":"ChampSelect","gameData":{"queue":{"id":420}}})")});
    std::vector<t::WsFrame> frames;
    for (int i = 0; i < times; ++i)
        frames.push_back(t::WsFrame::text(R"([8,"OnJsonApiEvent_lol-champ-select_v1_session",)"
                                          R"({"eventType":"Update","uri":"/lol-champ-select/v1/session","data":{}}])")
                             .after(std::chrono::milliseconds(1500)));
    lcu.ws_script(frames);
}

// The steps a page script takes in the main window, as a user would: helpers, then the given steps. A wait gives
// up after 60 s (times the test's time scale) with the condition it waited for.
std::string drive_script(const std::string& steps) {
    return "    const UNTIL_MS = " + std::to_string(60000 * tavrix::test::time_scale()) + ";\n" + R"js(    const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
    const until = async (f) => {
      const end = Date.now() + UNTIL_MS;
      while (!f()) { if (Date.now() > end) throw new Error('timeout: ' + f); await sleep(100); }
    };
    const report = (text) => window.tavrix.core.invoke('e2e-report:' + text).catch(() => {});
    const $ = (sel) => document.querySelector(sel);
    const shown = (id) => document.getElementById(id).classList.contains('active');
    // Each step that needs the test (a picture, a window to resize, a client to start) holds the page until the
    // test has done it: the test then serves the backend's detail of champion 9000 + n, which the page asks for
    // until it is there.
    let steps = 0;
    const ask = async (text) => {
      steps += 1;
      await report(text);
      for (;;) {
        try {
          await window.tavrix.core.invoke('get_champion_detail', { championId: 9000 + steps, role: null });
          return;
        } catch (e) {
          await sleep(50);
        }
      }
    };
    const shot = (name) => ask('shot=' + name);
)js" + steps;
}

fs::path write_drive(const std::string& name, const std::string& steps) {
    const fs::path file = fs::temp_directory_path() / ("tavrix-drive-" + name + "-" + std::to_string(getpid()) + ".js");
    write_file(file, drive_script(steps));
    return file;
}


// Settings saved through the page are in config.json and fill the form again after a restart; what the page does
// not edit (the last player) stays as it was.
TEST_F(PagesEndToEnd, SettingsSavedAndReadBackAfterARestart) {
    tavrix::state::AppConfig config;
    config.platform = "EUW";
    config.lastGameName = "Nobody";
    config.lastTagLine = "NONE";
    const fs::path home = fs::temp_directory_path() / ("tavrix-pages-e2e-settings-" + std::to_string(getpid()));
    fs::remove_all(home);
    const fs::path save = write_drive("save", R"js(
    // The start-up read fills the form; opening the page reads again and fills it anew: wait for that second fill.
    await until(() => $('#setting-platform').value === 'EUW');
    $('#setting-platform').value = 'NA';
    $('#btn-settings').click();
    await until(() => shown('page-settings') && $('#setting-platform').value === 'EUW');
    $('#setting-platform').value = 'KR';
    $('#setting-overlay-font-size').value = '20';
    const slider = $('#setting-overlay-opacity');
    slider.value = '37';
    slider.dispatchEvent(new Event('input'));
    $('#setting-skill-overlay').checked = true;
    $('#btn-save-settings').click();
    await until(() => !$('#settings-save-status').classList.contains('hidden'));
    await report('saved=' + $('#settings-save-status').textContent.replace(/ /g, '_') + ',value=' + $('#setting-overlay-opacity-val').textContent);
    await shot('settings');
)js");
    const fs::path read = write_drive("read", R"js(
    $('#btn-settings').click();
    await until(() => shown('page-settings') && $('#setting-platform').value !== 'NA');
    await report('form=' + [$('#setting-platform').value, $('#setting-overlay-font-size').value, $('#setting-overlay-opacity').value,
      $('#setting-overlay-opacity-val').textContent, $('#setting-skill-overlay').checked, $('#setting-objective-overlay').checked].join(','));
)js");
    {
        HostRun run("settings-save", server, "dark-cyber", &config, home / "app", {}, {"--drive", save.string()});
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(wait_for([&] { return run.exited() || run.logged("command=e2e-report:saved=") || run.logged("drive-failed"); },
                             std::chrono::seconds(120))) << run.log();
        EXPECT_TRUE(run.logged("command=e2e-report:saved=SETTINGS_SAVED,value=37")) << run.log();
        ASSERT_TRUE(wait_for([&] { return run.logged("command=e2e-report:shot=settings"); }, std::chrono::seconds(30)));
        EXPECT_GT(picture(run, 1, "pages-settings-dark-cyber.png", 0), 20000u) << "a blank window";
        const auto saved = tavrix::json::parse(read_file(home / "app" / "config.json"));
        ASSERT_TRUE(saved.ok());
        EXPECT_EQ((*saved)["platform"], "KR");
        EXPECT_EQ((*saved)["overlayFontSize"], 20);
        EXPECT_DOUBLE_EQ((*saved)["overlayOpacity"].get<double>(), 0.37);
        EXPECT_EQ((*saved)["skillOverlayEnabled"], true);
        EXPECT_EQ((*saved)["objectiveOverlayEnabled"], false);
        EXPECT_EQ((*saved)["lastGameName"], "Nobody");
        EXPECT_EQ((*saved)["theme"], "dark-cyber");
    }
    {
        HostRun run("settings-read", server, "dark-cyber", nullptr, home / "app", {}, {"--drive", read.string()});
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(wait_for([&] { return run.exited() || run.logged("command=e2e-report:form=") || run.logged("drive-failed"); },
                             std::chrono::seconds(120))) << run.log();
        EXPECT_TRUE(run.logged("command=e2e-report:form=KR,20,37,37,true,false")) << run.log();
    }
    std::error_code ec;
    fs::remove_all(home, ec);
    fs::remove(save, ec);
    fs::remove(read, ec);
}

// The tier list, a champion's detail, the leaderboard and the multi-search against the fake backend and Riot
// servers, each saved as a screenshot.
TEST_F(PagesEndToEnd, ChampionAndLeaguePagesDrawnAndPictured) {
    route_league_pages("na1.api.riotgames.com");
    const fs::path steps = write_drive("pages", R"js(
    $('#btn-tier-list').click();
    await until(() => document.querySelectorAll('#tl-table-body tr').length === 7);
    await report('tier-list=' + [...document.querySelectorAll('#tl-table-body tr')].map((r) => r.children[2].textContent.trim() + ':' +
      r.children[3].textContent.trim()).join('-'));
    await shot('tier-list');
    $('#tl-table-body tr td:nth-child(3)').click();
    await until(() => shown('page-champion-detail') && $('.cd-champ-name') && $('.cd-rune-page'));
    await report('champion=' + $('.cd-champ-name').textContent + ',runes=' + [...document.querySelectorAll('.cd-rune-name')].map((e) => e.textContent.replace(/ /g, '')).join('-'));
    await shot('champion-detail');
    $('#btn-leaderboard').click();
    $('#btn-lb-load').click();
    await until(() => document.querySelectorAll('.lb-row').length > 0 && !$('#btn-lb-load').disabled);
    await report('leaderboard=' + document.querySelectorAll('.lb-row').length);
    await shot('leaderboard');
    $('#btn-multi-search-nav').click();
    $('#multi-search-input').value = 'Nobody#NONE';
    $('#btn-multi-search').click();
    await until(() => !/Searching/.test($('#multi-search-results').textContent) && $('#multi-search-results').textContent.trim() !== '');
    await report('multi-search=' + ($('.ms-row') ? 'rows' : 'message'));
    await shot('multi-search');
)js");
    HostRun run("league-pages", server, "dark-cyber", nullptr, {}, {}, {"--drive", steps.string()});
    ASSERT_TRUE(run.started());
    std::uintmax_t last = 0;
    int n = 0;
    for (const std::string page : {"tier-list", "champion-detail", "leaderboard", "multi-search"}) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(wait_for([&] { return run.exited() || run.logged("command=e2e-report:shot=" + page) || run.logged("drive-failed"); },
                             std::chrono::seconds(120))) << run.log();
        ASSERT_TRUE(run.logged("command=e2e-report:shot=" + page)) << run.log();
        const auto size = picture(run, ++n, "pages-" + page + "-dark-cyber.png", last);
        EXPECT_GT(size, 20000u) << "a blank window";
        EXPECT_NE(size, last) << "looks like the page before";
        last = size;
    }
    EXPECT_TRUE(run.logged("command=e2e-report:tier-list=Ahri:S+-Garen:A-Yasuo:OP-Lux:S-Jinx:B-Teemo:C-Yuumi:D")) << run.log();
    EXPECT_TRUE(run.logged("command=e2e-report:champion=Ahri,runes=Electrocute-SuddenImpact-Scorch-AdaptiveForce")) << run.log();
    EXPECT_TRUE(run.logged("command=e2e-report:leaderboard=5")) << run.log();
    EXPECT_TRUE(run.logged("command=e2e-report:multi-search=")) << run.log();
    bool tier = false, detail = false;
    for (const auto& r : server.requests()) {
        tier = tier || r.target == "/api/v1/tierlist";
        detail = detail || r.target == "/api/v1/champion/103?role=mid";
    }
    EXPECT_TRUE(tier);
    EXPECT_TRUE(detail);
    std::error_code ec;
    fs::remove(steps, ec);
}

// The main window as drawn by WebKitGTK at its smallest size and at 1400 by 900, in every theme, with the fallback
// faces and with the web fonts (their files as local faces of the run's fontconfig, as the program has no network
// here), with the real player of the shared fixtures where they are, else with a made-up one (a clean clone;
// TAVRIX_TEST_MADE_UP_PLAYER=1 takes the made-up one in any case). One start of the program per font set walks
// every page as a user would: the search page, the profile (also with other names in its header and with the
// pointer on a lost game's card), the match detail tab by tab and the lost game's overview, champ select (a fake
// League client started when the page gets there), the live game (which the monitor finds once the spectator
// service has it, opening the page by itself), the leaderboard, the multi-search, the tier list with a champion of
// every tier, each of their details, and the settings, also with the theme list open (pressed with the system's
// pointer). In each state the page measures itself at each size in each theme with the page tests' audit script (no
// text below its contrast bound, none over another, no tab label or name on two lines, nothing cut off without a
// scroll bar, no character that no face draws) and reports what it found; the test resizes the window and moves the
// pointer when the page asks and saves a picture of each state, theme and size (of one set: the two differ only in
// their faces, which the audit measures in both).
class MainWindowDrawn : public PagesEndToEnd {
protected:
    void SetUp() override {
        skip_without_screen();
        if (IsSkipped()) return;
        const char* forced = std::getenv("TAVRIX_TEST_MADE_UP_PLAYER");
        if (fs::exists(kFixtures) && !(forced && std::string(forced) == "1")) {
            route_player();
            players = tavrix::test::made_up::players_with(puuid, game_name);
        } else {
            route_made_up_player();
        }
    }

    void route_made_up_player() {
        namespace m = tavrix::test::made_up;
        real = false;
        players = m::players_with(tavrix::test::kMe, m::kGameName);
        puuid = players[0].puuid;
        game_name = m::kGameName;
        tag_line = m::kTagLine;
        platform = m::kPlatform;
        platform_id = "EUW1";
        platform_host = m::kPlatformHost;
        ddragon_version = "14.10.1";
        m::route_player(server, players);
        m::route_static_data(server, host_of(tavrix::build::kDdragonBase), players);
        server.route(host_of(tavrix::build::kBackendBase), "/api/v1/matches/" + puuid, {Reply::json("[]")});
    }

    // The league pages' answers; the made-up player's apex league is five of the made-up game's players.
    void route_league() {
        if (real) {
            route_league_pages(platform_host);
            return;
        }
        route_backend_pages();
        std::string entries;
        for (std::size_t i = 0; i < 5; ++i)
            entries += std::string(i ? "," : "") + R"({"puuid":")" + players[i + 5].puuid + R"(","leaguePoints":)" + std::to_string(1900 - 37 * i) +
                       R"(,"rank":"I","wins":)" + std::to_string(300 - i) + R"(,"losses":)" + std::to_string(200 + i) +
                       R"(,"veteran":true,"inactive":false,"freshBlood":false,"hotStreak":)" + (i ? "false" : "true") + "}";
        server.route(platform_host, "/lol/league/v4/challengerleagues/by-queue/RANKED_SOLO_5x5",
                     {Reply::json(R"({"tier":"CHALLENGER","leagueId":"l-9","queue":"RANKED_SOLO_5x5","name":"Made-up League","entries":[)" +
                                  entries + "]}")});
    }

    void draw(bool web_fonts);

    bool real = true;
    std::vector<tavrix::test::Player> players;
};

// The names the profile header is drawn with after the player's own: as short as LugnutsK, as long (16 characters)
// and as wide as a Riot ID allows, and in Korean, Japanese and Chinese; each a state of its own.
const std::vector<std::pair<std::string, std::string>> kHeaderNames = {
    {"8", "LugnutsK"}, {"16", "Longestnameever1"}, {"wide", "WWWWWWWWWWWWWWWW"},
    {"korean", "대한민국최고의미드라이너"}, {"japanese", "ミッドレーンの王様になりたい"}, {"chinese", "中路之王永远的传奇选手"}};

// The states the page walks through, in order, each measured at both sizes in every theme.
const std::vector<std::string> kDrawnStates = [] {
    std::vector<std::string> states = {"search", "profile"};
    for (const auto& [name, text] : kHeaderNames) states.push_back("profile-name-" + name);
    for (const char* s : {"profile-pointing-loss", "match-overview", "match-op-score", "match-team-analysis", "match-damage",
                          "match-early-game", "match-vision", "match-timeline", "match-overview-lost", "champ-select", "live",
                          "leaderboard", "multi-search", "tier-list", "champion-detail"})
        states.push_back(s);
    for (const TierChampion& c : kTierChampions) states.push_back(std::string("champion-detail-") + c.key);
    for (const char* s : {"settings", "settings-theme-list"}) states.push_back(s);
    return states;
}();
const std::vector<std::pair<int, int>> kDrawnSizes = {{1024, 700}, {1400, 900}};

void MainWindowDrawn::draw(bool web_fonts) {
    namespace t = tavrix::test;
    const std::string set = web_fonts ? "web" : "fallback";
    const fs::path fonts = TAVRIX_WEB_FONTS_DIR;
    if (web_fonts && !fs::exists(fonts / "rajdhani")) GTEST_SKIP() << "the web-font packages are not installed (scripts/install-deps)";
    t::DrawnScreen screen;
    ASSERT_TRUE(screen.ok());
    tavrix::state::AppConfig config;
    config.platform = platform;
    // The monitor's shortest pause, so that the game is found soon after it starts.
    config.spectatorPollIntervalSec = 3.0;
    route_league();

    // The running game, from the moment the page asks for it.
    std::atomic<bool> in_game{false};
    const std::string ddragon = host_of(tavrix::build::kDdragonBase);
    t::made_up::route_live_game(server, players, tag_line, platform_host, platform_id, ddragon, ddragon_version,
                                [&in_game] { return in_game.load(); });
    // The League client in champ select, started when the page asks for it; the local player's pick (Ahri) has
    // the backend's build.
    t::FakeLeagueClient lcu;
    lcu.route("GET", "/lol-summoner/v1/current-summoner",
              {Reply::json(R"({"puuid":")" + puuid + R"(","summonerId":4002,"accountId":77,"gameName":")" + game_name +
                           R"(","tagLine":")" + tag_line + R"("})")});
    in_champ_select(lcu, t::made_up::champ_select_session(players), 400);
    t::ClientInstall install;
    install.write_lockfile(lcu.port(), lcu.password());
    const std::string tag = t::unique_client_tag();
    std::optional<t::LeagueProcess> client;

    std::string constants = "    const THEMES = [";
    for (const std::string& theme : t::kThemes) constants += "'" + theme + "',";
    constants += "];\n    const SIZES = [";
    for (const auto& [w, h] : kDrawnSizes) constants += "[" + std::to_string(w) + ", " + std::to_string(h) + "],";
    constants += "];\n    const SHOTS = " + std::string(web_fonts ? "false" : "true") + ";\n" + "    const PLAYER = ['" + game_name + "', '" +
                 tag_line + "', '" + platform + "'];\n    const NAMES = [";
    for (const auto& [name, text] : kHeaderNames) constants += "['" + name + "', '" + text + "'],";
    constants += "];\n    const CHAMPIONS = [";
    for (const TierChampion& c : kTierChampions) constants += "[" + std::to_string(c.id) + ", '" + c.key + "'],";
    constants += "];\n";
    const std::string steps = read_file(TAVRIX_AUDIT_SCRIPT) + t::drawn_steps() + constants + R"js(
    const OPTIONS = { exclude: ['#toast-container', '#history-menu', '#loading-overlay', '.select-list'],
      oneLine: '.md-tab, .tl-sub-tab, .nav-link, .cd-tab, .player-name, .nav-player-name', controls: 'button, a, input, select' };
    // The centre of an element in the window, whose page fills it (no frame).
    const centre = (el) => {
      const r = el.getBoundingClientRect();
      return Math.round(r.left + r.width / 2) + ',' + Math.round(r.top + r.height / 2);
    };
    const idle = () => until(() => $('#loading-overlay').classList.contains('hidden'));
    // No spinner in view: every part of the page has its answer.
    const settled = () => until(() => [...document.querySelectorAll('.spinner')].every((e) => e.offsetParent === null));
    const banners = () => {
      const banner = $('#return-banner');
      banner.textContent = 'Return to Live Game';
      banner.classList.remove('hidden');
      $('#btn-back-to-current').classList.remove('hidden');
      $('#btn-update-badge').classList.remove('hidden');
    };
    // What each match tab shows once its answer is drawn.
    const TAB_SHOWS = { damage: '.dmg-entry', 'early-game': '.eg-row', vision: '.vision-entry',
      timeline: '#md-tab-timeline svg' };
    const matchTab = (tab) => ['match-' + tab, async () => {
      if (tab === 'overview') {
        await ask('point=away');
        $('.match-card').click();
        await until(() => shown('page-match-detail'));
        await idle();
      } else {
        $('.md-tab[data-tab="' + tab + '"]').click();
      }
      const pane = $('#md-tab-' + tab);
      await until(() => pane.classList.contains('active') && pane.textContent.trim() !== '');
      await settled();
      if (TAB_SHOWS[tab]) await until(() => $(TAB_SHOWS[tab]));
    }];
    const STATES = [
      ['search', async () => {
        await until(() => shown('page-search'));
        $('#input-game-name').value = PLAYER[0];
        $('#input-tag-line').value = PLAYER[1];
        $('#input-platform').value = PLAYER[2];
      }],
      ['profile', async () => {
        $('#btn-search').click();
        await until(() => shown('page-profile') && document.querySelectorAll('.match-card').length === 3);
        await idle();
        await settled();
        banners();
      }],
      // The header and the top bar with other names, written where a lookup writes them (a lookup for each would
      // spend the Riot key's budget of 100 requests in two minutes, which the monitor's polls share).
      ...NAMES.map(([name, text]) => ['profile-name-' + name, async () => {
        $('#player-name').textContent = text;
        $('#player-name').title = text;
        $('#header-player-name').textContent = text + '#' + PLAYER[1];
      }]),
      // The pointer on a lost game's card (after each resize, where the card then lies), then away from the window.
      ['profile-pointing-loss', async () => {}, async () => {
        $('.match-card.loss').scrollIntoView({ block: 'center' });
        await drawnFrames();
        await ask('point=' + centre($('.match-card.loss')));
        await until(() => $('.match-card.loss').matches(':hover'));
      }],
      ...['overview', 'op-score', 'team-analysis', 'damage', 'early-game', 'vision', 'timeline'].map(matchTab),
      // The other team's win: the lost game's detail.
      ['match-overview-lost', async () => {
        $('#btn-back').click();
        await until(() => shown('page-profile'));
        $('.match-card.loss').click();
        await until(() => shown('page-match-detail') && $('#match-detail-red-header .match-detail-team-result').textContent === 'VICTORY'
          && $('#match-detail-blue-header .match-detail-team-result').textContent === 'DEFEAT');
        await idle();
        await settled();
      }],
      ['champ-select', async () => {
        await ask('need=client');
        $('#btn-profile-nav').click();
        const banner = $('#return-banner');
        await until(() => shown('page-profile') && !banner.classList.contains('hidden') && banner.textContent === 'Return to Champion Select');
        banner.click();
        await until(() => shown('page-champ-select') && document.querySelectorAll('#cs-my-team .cs-pick').length === 5
          && !$('#cs-build-panel').classList.contains('hidden') && $('.cs-build-champ-name'));
        await settled();
      }],
      ['live', async () => {
        // The monitor finds the game and the page opens the live game by itself.
        await ask('need=game');
        await until(() => shown('page-live') && document.querySelectorAll('.live-player-card').length === 10);
        await idle();
        await settled();
      }],
      // The league pages first: their lookups share the Riot key's budget with the monitor's polls.
      ['leaderboard', async () => {
        $('#btn-leaderboard').click();
        $('#btn-lb-load').click();
        await until(() => document.querySelectorAll('.lb-row').length > 0 && !$('#btn-lb-load').disabled);
      }],
      ['multi-search', async () => {
        $('#btn-multi-search-nav').click();
        $('#multi-search-input').value = PLAYER[0] + '#' + PLAYER[1] + '\nNobody#NONE';
        $('#ms-platform').value = PLAYER[2];
        $('#btn-multi-search').click();
        await until(() => $('.ms-row') && !$('#btn-multi-search').disabled);
      }],
      ['tier-list', async () => { $('#btn-tier-list').click(); await until(() => document.querySelectorAll('#tl-table-body tr').length === 7); }],
      ['champion-detail', async () => {
        $('#tl-table-body tr td:nth-child(3)').click();
        await until(() => shown('page-champion-detail') && $('.cd-champ-name') && $('.cd-rune-page'));
      }],
      // The detail of a champion of each other tier, opened from its row.
      ...CHAMPIONS.map(([id, name]) => ['champion-detail-' + name, async () => {
        $('#btn-back').click();
        await until(() => shown('page-tier-list'));
        $('#tl-table-body tr[data-champion-id="' + id + '"] td:nth-child(3)').click();
        await until(() => shown('page-champion-detail') && $('.cd-champ-name') && $('.cd-champ-name').textContent === name && $('.cd-rune-page'));
      }]),
      ['settings', async () => { $('#btn-settings').click(); await until(() => shown('page-settings')); }],
      // The theme list open, from a press of the system's pointer on its select.
      ['settings-theme-list', async () => {
        await ask('click=' + centre($('#setting-theme')));
        await until(() => $('.select-list') && document.activeElement === $('#setting-theme'));
      }],
    ];
    pauseTransitions();
    await report('fonts=' + faces());
    let sizes = SIZES;
    for (const [name, open, before] of STATES) {
      await open();
      await sleep(300);
      for (const [w, h] of sizes) {
        if (innerWidth !== w || innerHeight !== h) {
          await ask('size=' + w + 'x' + h);
          await until(() => innerWidth === w && innerHeight === h);
        }
        if (before) {
          await drawnFrames();
          await before();
        }
        for (const theme of THEMES) {
          document.documentElement.setAttribute('data-theme', theme);
          restingAnimations();
          await drawnFrames();
          await report('audit=' + name + '_' + theme + '_' + w + 'x' + h + ':' + auditLine(window.__tavrixAudit(OPTIONS)));
          if (SHOTS) await shot(name + '-' + theme + '-' + w + 'x' + h);
        }
      }
      // The next state starts at the size this one ended with.
      sizes = [...sizes].reverse();
    }
    await report('drawn=done');
)js";
    const fs::path drive = write_drive("drawn-" + set, steps);
    std::vector<fs::path> dirs;
    if (web_fonts) dirs = {fonts / "rajdhani" / "files", fonts / "share-tech-mono" / "files"};
    const auto began = Clock::now();
    HostRun run("drawn-" + set, server, "dark-cyber", &config, {}, {}, {"--drive", drive.string(), "--client-tag", tag}, dirs);
    ASSERT_TRUE(run.started());
    // The page's reports in order: a size to set, a picture to take, what the audit found, what to start.
    t::ReportLog reports(kArtifacts / ("pages-e2e-drawn-" + set + ".log"));
    const unsigned long window = screen.wait_for("Tavrix", std::chrono::seconds(60));
    ASSERT_NE(window, 0u) << run.log();
    // The profile starts the monitor, which opens the Flash timers' window over the main window's corner: the main
    // window goes to its right, where nothing covers it at either size.
    screen.move(window, config.overlayX + config.overlayWidth + 20, 0);
    int steps_done = 0, shots = 0;
    std::set<std::string> audited;
    t::Pixels last;
    std::string faces;
    std::vector<std::string> faults;
    const auto step_done = [&] {
        server.route(host_of(tavrix::build::kBackendBase), "/api/v1/champion/" + std::to_string(9000 + ++steps_done),
                     {Reply::json(t::kStepDone)});
    };
    for (bool done = false; !done;) {
        const std::optional<std::string> report = reports.next(std::chrono::seconds(180));
        ASSERT_TRUE(report) << "the page stopped reporting; " << run.log();
        ASSERT_FALSE(run.exited() || report->starts_with("drive-failed"))
            << tavrix::desktop::percent_decode(report->substr(std::min(report->size(), std::size_t{13}))) << "\n" << run.log();
        if (report->starts_with("size=")) {
            const std::string size = report->substr(5);
            screen.resize(window, std::stoi(size), std::stoi(size.substr(size.find('x') + 1)));
            step_done();
        } else if (report->starts_with("shot=")) {
            // Once the window shows something drawn, and something else than the last picture (the window repaints a
            // moment after the page drew); then the page is let go on.
            t::Pixels shot;
            wait_for([&] {
                shot = screen.capture(window);
                return shot.painted() && shot.rgb != last.rgb;
            }, std::chrono::seconds(20));
            EXPECT_TRUE(shot.painted()) << *report << ": a blank window";
            EXPECT_NE(shot.rgb, last.rgb) << *report << " looks like the picture before";
            EXPECT_EQ(screen.covering(window), "") << *report << ": other windows lie over the main window";
            last = shot;
            ++shots;
            screen.save(std::move(shot), kArtifacts / ("pages-drawn-" + report->substr(5) + ".png"));
            step_done();
        } else if (report->starts_with("point=") || report->starts_with("click=")) {
            // The system's pointer at that place of the window (or away from it), pressed there for a click.
            const std::string at = report->substr(6);
            if (at == "away") {
                shell_output("xdotool mousemove 1919 1079");
            } else {
                const std::string x = at.substr(0, at.find(',')), y = at.substr(at.find(',') + 1);
                shell_output("xdotool mousemove --window " + std::to_string(window) + " " + x + " " + y +
                             (report->starts_with("click=") ? " click 1" : ""));
            }
            step_done();
        } else if (*report == "need=client") {
            client.emplace(t::LeagueProcessOptions{.args = {"--install-directory=" + install.posix_path(), "--region=" + platform_id}, .tag = tag});
            step_done();
        } else if (*report == "need=game") {
            in_game = true;
            step_done();
        } else if (report->starts_with("audit=")) {
            const std::string name = report->substr(6, report->find(':') - 6);
            EXPECT_TRUE(audited.insert(name).second) << name << " measured twice";
            const std::string found = report->substr(report->find(':') + 1);
            if (!found.starts_with("0:"))
                faults.push_back(found.substr(0, found.find(':')) + " in " + name + ": " +
                                 tavrix::desktop::percent_decode(found.substr(found.find(':') + 1)));
        } else if (report->starts_with("fonts=")) {
            faces = report->substr(6);
        } else if (*report == "drawn=done") {
            done = true;
        }
    }
    std::printf("[ drawn    ] %s: %zu states measured in %.1f s (%s player)\n", set.c_str(), audited.size(),
                std::chrono::duration<double>(Clock::now() - began).count(), real ? "real" : "made-up");
    // Every state at both sizes in every theme, measured once each.
    std::set<std::string> expected;
    for (const std::string& state : kDrawnStates)
        for (const std::string& theme : t::kThemes)
            for (const auto& [w, h] : kDrawnSizes) expected.insert(state + "_" + theme + "_" + std::to_string(w) + "x" + std::to_string(h));
    EXPECT_EQ(audited, expected);
    EXPECT_EQ(shots, web_fonts ? 0 : static_cast<int>(expected.size()));
    // The web fonts as the system's own faces in the one set, none of them in the other.
    const std::string face = web_fonts ? "local" : "none";
    EXPECT_EQ(faces, "ShareTechMono=" + face + ",Rajdhani=" + face);
    EXPECT_TRUE(faults.empty()) << faults.size() << " drawn states with faults:\n" << [&] {
        std::string all;
        for (const std::string& f : faults) all += f + "\n";
        return all;
    }();
    // The live game came from the spectator service, champ select from the League client.
    bool asked_spectator = false;
    for (const auto& r : server.requests()) asked_spectator = asked_spectator || r.target.starts_with("/lol/spectator/v5/active-games/by-summoner/");
    EXPECT_TRUE(asked_spectator);
    EXPECT_FALSE(lcu.requests("GET").empty());
    std::error_code ec;
    fs::remove(drive, ec);
}

TEST_F(MainWindowDrawn, ReadableAtBothSizesInEveryThemeWithTheFallbackFaces) { draw(false); }

TEST_F(MainWindowDrawn, ReadableAtBothSizesInEveryThemeWithTheWebFonts) { draw(true); }

// A real champ-select session of the fake League client on the champ-select page (opened from the profile's
// return banner once the client's champ-select event came), the build panel of the local pick, and its rune page
// and item set imported into the client.
TEST_F(PagesEndToEnd, ChampSelectSessionWithItsBuildImportedIntoTheClient) {
    namespace t = tavrix::test;
    t::FakeLeagueClient lcu;
    lcu.route("GET", "/lol-summoner/v1/current-summoner",
              {Reply::json(R"({"puuid":")" + puuid + R"(","summonerId":4242,"accountId":77,"gameName":")" + game_name +
                           R"(","tagLine":")" + tag_line + R"("})")});
    in_champ_select(lcu, read_file(kFixtures / "lcu.champ-select.session.2024-01-12T184815_finalization.json"), 200);
    lcu.route("GET", "/lol-perks/v1/pages", {Reply::json("[]")});
    lcu.route("POST", "/lol-perks/v1/pages", {Reply::json(R"({"id":1001})")});
    lcu.route("GET", "/lol-item-sets/v1/item-sets/4242/sets", {Reply::status(404)});
    lcu.route("PUT", "/lol-item-sets/v1/item-sets/4242/sets", {Reply::status(201)});
    t::ClientInstall install;
    install.write_lockfile(lcu.port(), lcu.password());
    const std::string tag = t::unique_client_tag();
    t::LeagueProcess client({.args = {"--install-directory=" + install.posix_path(), "--region=EUN1"}, .tag = tag});

    // The local player (cell 7) has locked Leona (89) as "utility", which names no role: her build of all roles.
    const std::string backend = host_of(tavrix::build::kBackendBase);
    std::string detail = kChampionDetail;
    const std::string ahri = R"("championKey":"Ahri","name":"Ahri")";
    detail.replace(detail.find(ahri), ahri.size(), R"("championKey":"Leona","name":"Leona")");
    server.route(backend, "/api/v1/champion/89", {Reply::json(detail)});
    server.route(backend, "/api/v1/runes", {Reply::json(kRunes)});

    tavrix::state::AppConfig config;
    config.lastGameName = game_name;
    config.lastTagLine = tag_line;
    config.platform = "EUNE";
    const fs::path steps = write_drive("champ-select", R"js(
    const toasts = [];
    new MutationObserver((changes) => {
      for (const c of changes) for (const n of c.addedNodes) if (n.classList && n.classList.contains('toast')) toasts.push(n.textContent);
    }).observe($('#toast-container'), { childList: true });
    const names = (sel) => [...document.querySelectorAll(sel + ' .cs-pick-name')].map((e) => e.textContent).join('-');
    await until(() => shown('page-profile') && !$('#return-banner').classList.contains('hidden'));
    await report('banner=' + $('#return-banner').textContent.replace(/ /g, '_'));
    $('#return-banner').click();
    await until(() => shown('page-champ-select') && document.querySelectorAll('#cs-my-team .cs-pick').length === 5
      && !$('#cs-build-panel').classList.contains('hidden'));
    await report('champ-select=' + names('#cs-my-team') + ',' + names('#cs-their-team') + ',phase=' + $('#cs-phase').textContent
      + ',positions=' + [...document.querySelectorAll('#cs-my-team .cs-pick-position')].map((e) => e.textContent).join('-')
      + ',build=' + $('.cs-build-champ-name').textContent);
    await shot('champ-select');
    $('#cs-build-panel').scrollIntoView();
    await shot('champ-select-build');
    $('#cs-import-runes').click();
    await until(() => toasts.length === 1 && !$('#cs-import-runes').disabled);
    $('#cs-import-items').click();
    await until(() => toasts.length === 2 && !$('#cs-import-items').disabled);
    await report('imports=' + toasts.join('+').replace(/ /g, '_'));
)js");
    HostRun run("champ-select", server, "dark-cyber", &config, {}, {}, {"--drive", steps.string(), "--client-tag", tag});
    ASSERT_TRUE(run.started());
    std::uintmax_t last = 0;
    int n = 0;
    for (const std::string shot : {"champ-select", "champ-select-build"}) {
        SCOPED_TRACE(shot);
        ASSERT_TRUE(wait_for([&] { return run.exited() || run.logged("command=e2e-report:shot=" + shot) || run.logged("drive-failed"); },
                             std::chrono::seconds(240))) << run.log();
        ASSERT_TRUE(run.logged("command=e2e-report:shot=" + shot)) << run.log();
        const auto size = picture(run, ++n, "pages-" + shot + "-dark-cyber.png", last);
        EXPECT_GT(size, 20000u) << "a blank window";
        EXPECT_NE(size, last) << "looks like the picture before";
        last = size;
    }
    EXPECT_TRUE(run.logged("command=e2e-report:banner=Return_to_Champion_Select")) << run.log();
    EXPECT_TRUE(run.logged("command=e2e-report:champ-select=Aatrox-Viego-Leona-Xayah-Katarina,Sylas-Darius-Senna-Kayn-Samira,"
                           "phase=FINALIZATION,positions=top-jungle-utility-bottom-middle,build=Leona")) << run.log();
    ASSERT_TRUE(wait_for([&] { return run.exited() || run.logged("command=e2e-report:imports=") || run.logged("drive-failed"); },
                         std::chrono::seconds(120))) << run.log();
    EXPECT_TRUE(run.logged("command=e2e-report:imports=Rune_page_imported+Item_set_imported")) << run.log();

    // The build was asked without a role, once, whatever the number of champ-select events.
    int asked = 0;
    for (const auto& r : server.requests()) asked += r.target == "/api/v1/champion/89";
    EXPECT_EQ(asked, 1);

    const auto posted = lcu.requests("POST");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].path(), "/lol-perks/v1/pages");
    auto page = tavrix::json::parse(posted[0].body);
    ASSERT_TRUE(page.ok()) << posted[0].body;
    EXPECT_EQ((*page)["name"], "Tavrix: Leona");
    EXPECT_EQ((*page)["primaryStyleId"], 8100);
    EXPECT_EQ((*page)["subStyleId"], 8200);
    EXPECT_EQ((*page)["selectedPerkIds"], tavrix::json::parse("[8112,8143,8237,5008]").value());
    EXPECT_EQ((*page)["current"], true);

    const auto put = lcu.requests("PUT");
    ASSERT_EQ(put.size(), 1u);
    EXPECT_EQ(put[0].path(), "/lol-item-sets/v1/item-sets/4242/sets");
    auto sets = tavrix::json::parse(put[0].body);
    ASSERT_TRUE(sets.ok()) << put[0].body;
    ASSERT_EQ((*sets)["itemSets"].size(), 1u) << put[0].body;
    const auto& set = (*sets)["itemSets"][0];
    EXPECT_EQ(set["title"], "Tavrix: Leona");
    EXPECT_EQ(set["associatedChampions"], tavrix::json::parse("[89]").value());
    EXPECT_EQ(set["blocks"], tavrix::json::parse(R"([
      {"type":"Starting Items","items":[{"id":"1056","count":1},{"id":"2003","count":1}]},
      {"type":"Core Build","items":[{"id":"6655","count":1},{"id":"3020","count":1},{"id":"4645","count":1}]},
      {"type":"Situational","items":[{"id":"3089","count":1}]}])").value()) << put[0].body;
    std::error_code ec;
    fs::remove(steps, ec);
}

}  // namespace
