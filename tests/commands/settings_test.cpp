/*
 * Runs commands by name through the dispatcher, as JSON text in and JSON text out, against
 * application state kept in a temporary directory. Program ties together the runtime, the managed
 * state and the dispatcher, and turns each answer callback into a future. The tests check the
 * command table, then follow the settings record through its three places: the live record,
 * config.json and the separate minimize_to_tray flag. These must change together on a successful
 * save and stay as they were on a failed one.
 */
#include "commands/settings.hpp"

#include <fstream>
#include <future>
#include <sstream>

#include <gtest/gtest.h>

#include "app/command_table.hpp"
#include "dispatch/dispatcher.hpp"
#include "support/files.hpp"
#include "support/null_app.hpp"

using tavrix::test::read_file;
using tavrix::test::TempDir;
using tavrix::test::NullApp;

namespace tavrix::commands {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One answer as the callback delivered it: the result's JSON, or the error when ok is false.
// Equality and the stream operator let gtest compare answers and print them when they differ.
struct Answered {
    bool ok;
    std::string json;
    friend bool operator==(const Answered&, const Answered&) = default;
    friend std::ostream& operator<<(std::ostream& o, const Answered& a) { return o << (a.ok ? "ok " : "err ") << a.json; }
};

class Program {
public:
    // The dispatcher is built before the state is registered, so it has to look the state up at
    // each call. With manage set to false nothing is registered, and st() and config_path() must
    // not be used, since they dereference it.
    explicit Program(fs::path dir, bool manage = true)
        : dispatcher(runtime, managed, std::make_shared<NullApp>(), app::command_table()) {
        if (manage) {
            auto st = state::build_app_state(dir / "data", "");
            EXPECT_TRUE(st.ok());
            managed.manage(std::move(*st));
        }
    }

    // The callback shares ownership of the promise, so the promise outlives this function until
    // the answer comes. For an unknown name the dispatcher returns false and the answer is filled
    // in here. That relies on the callback not being called as well, because a second set_value
    // would throw.
    std::future<Answered> start(std::string name, std::string payload) {
        auto p = std::make_shared<std::promise<Answered>>();
        auto f = p->get_future();
        const bool found = dispatcher.invoke_handler(dispatch::Invocation{
            name, std::move(payload), false, [p](bool ok, std::string json) { p->set_value({ok, std::move(json)}); }});
        if (!found) p->set_value({false, dispatch::not_found_text(name)});
        return f;
    }

    // A command that never answers becomes a failed comparison after ten seconds instead of a test
    // that hangs.
    Answered call(std::string name, std::string payload) {
        auto f = start(std::move(name), std::move(payload));
        if (f.wait_for(10s) != std::future_status::ready) return {false, "<no answer>"};
        return f.get();
    }

    state::AppState& st() { return *managed.get(); }
    fs::path config_path() { return st().app_data_dir / "config.json"; }

    // The order of these members matters: the dispatcher is built from the two before it, and is
    // destroyed before them.
    rt::Runtime runtime{4};
    state::Managed managed;
    dispatch::Dispatcher dispatcher;
};

// A command's error arrives as a JSON string, so the expected plain text is encoded the same way
// before comparing.
std::string jstr(std::string_view s) {
    std::string out;
    json::append_escaped(out, s);
    return out;
}

const std::string kDefaultCompact = json::to_compact(state::AppConfig{});

TEST(CommandTable, TheSixtyEightNamesInOrder) {
    const std::vector<std::string_view> names = {
        "lookup_player", "get_live_game", "get_match_history", "get_lcu_match_history", "get_stored_match_history",
        "persist_lcu_matches", "get_ddragon_version", "get_champion_names_map", "get_settings", "save_settings",
        "get_flash_timers", "start_flash_timer", "reset_flash_timer", "start_monitoring", "stop_monitoring",
        "get_monitor_status", "get_lcu_summoner", "get_postgame_scores", "get_match_detail", "get_lcu_match_detail",
        "get_match_timeline", "get_champion_masteries", "get_top_champion_masteries", "get_total_mastery_score",
        "get_player_challenges", "get_challenge_configs", "get_clash_player", "get_clash_team",
        "get_clash_tournaments", "get_challenger_league", "get_grandmaster_league", "get_master_league",
        "resolve_summoner_names", "get_champ_select_session", "get_current_queue_id", "get_rune_pages",
        "import_rune_page", "import_item_set", "get_pregame_analysis", "get_damage_breakdown", "get_role_stats",
        "get_champion_pool", "get_build_path_analysis", "get_early_game_analysis", "detect_premades",
        "get_player_tags", "multi_search", "export_match_data", "save_game_note", "get_game_notes",
        "get_skill_order_analysis", "get_champion_recommendations", "get_vision_analysis", "get_end_of_game_stats",
        "record_lp_snapshot", "get_lp_history", "get_live_objectives", "get_objective_timers",
        "get_game_client_data", "get_tier_list", "get_champion_detail", "get_all_items", "get_all_runes",
        "get_skill_recommendation", "get_benchmark_data", "get_workers_health", "check_for_update",
        "download_and_install_update"};
    ASSERT_EQ(names.size(), 68u);
    const auto table = app::command_table();
    // Fatal, unlike the name checks, because the loop below indexes the table by the list's
    // length.
    ASSERT_EQ(table.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(table[i].name, names[i]) << i;
    // the dispatcher knows exactly the rows with a body
    TempDir dir{"tavrix-settings"};
    Program p(dir.path());
    // A row without a handler stays in the table but is unknown to the dispatcher.
    for (const auto& e : table) EXPECT_EQ(p.dispatcher.has(e.name), e.handler != nullptr) << e.name;
    EXPECT_TRUE(p.dispatcher.has("get_settings"));
    EXPECT_TRUE(p.dispatcher.has("save_settings"));
    EXPECT_FALSE(p.dispatcher.has("Get_Settings"));
}

// Unknown keys in the payload are passed over, so both calls give the same default record.
TEST(SettingsCommands, GetAnswersTheLiveRecord) {
    TempDir dir{"tavrix-settings"};
    Program p(dir.path());
    EXPECT_EQ(p.call("get_settings", "{}"), (Answered{true, kDefaultCompact}));
    EXPECT_EQ(p.call("get_settings", R"({"ignored":1})"), (Answered{true, kDefaultCompact}));
    EXPECT_FALSE(fs::exists(p.st().app_data_dir)) << "reading creates nothing";
}

TEST(SettingsCommands, SaveReplacesTheWholeRecord) {
    TempDir dir{"tavrix-settings"};
    Program p(dir.path());
    // a record with a history and a moved overlay, then one that holds only the theme
    state::AppConfig full;
    // Three fields are moved away from their defaults, so that the second save can show each of
    // them going back.
    full.searchHistory = {{"Faker", "KR1", "KR"}};
    full.overlayX = -50;
    full.minimizeToTray = false;
    const std::string full_json = json::to_compact(full);
    EXPECT_EQ(p.call("save_settings", R"({"config":)" + full_json + "}"), (Answered{true, "null"}));
    EXPECT_EQ(p.call("get_settings", "{}"), (Answered{true, full_json}));
    // The flag is kept apart from the record, so the save has to update it as well.
    EXPECT_FALSE(p.st().minimize_to_tray.load());
    EXPECT_EQ(read_file(p.config_path()), json::to_pretty(full));

    // A field missing from the payload takes its default and not its previous value. The history,
    // overlayX = -50 and minimizeToTray = false are therefore gone after this save, which names
    // only the theme.
    EXPECT_EQ(p.call("save_settings", R"({"config":{"theme":"light"}})"), (Answered{true, "null"}));
    state::AppConfig light;
    light.theme = "light";
    EXPECT_EQ(p.call("get_settings", "{}"), (Answered{true, json::to_compact(light)}));
    EXPECT_EQ(state::load_config(p.st().app_data_dir), light);
    EXPECT_TRUE(p.st().minimize_to_tray.load());
}

TEST(SettingsCommands, UnreadableArgumentChangesNothing) {
    TempDir dir{"tavrix-settings"};
    Program p(dir.path());
    struct Case {
        std::string payload;
        std::string error;
    };
    // Four ways to be refused: no config key at all, a floating point number for an integer field
    // even though 100.0 is whole, null in place of the record, and a required field missing inside
    // a list entry.
    const std::vector<Case> cases = {
        {"{}", "invalid args `config` for command `save_settings`: command save_settings missing required key config"},
        {R"({"config":{"overlayX":100.0}})",
         "invalid args `config` for command `save_settings`: invalid type: floating point `100.0`, expected i32"},
        {R"({"config":null})", "invalid args `config` for command `save_settings`: invalid type: null, expected struct AppConfig"},
        {R"({"config":{"searchHistory":[{"gameName":"a","tagLine":"b"}]}})",
         "invalid args `config` for command `save_settings`: missing field `platform`"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(p.call("save_settings", c.payload), (Answered{false, jstr(c.error)})) << c.payload;
    }
    // No save got through in this test, so the file must not exist at all.
    EXPECT_FALSE(fs::exists(p.config_path()));
    EXPECT_EQ(p.call("get_settings", "{}"), (Answered{true, kDefaultCompact}));
}

TEST(SettingsCommands, FailedWriteKeepsTheOldRecord) {
    TempDir dir{"tavrix-settings"};
    Program p(dir.path());
    // A good save comes first, so there is an old record to keep and a config.json to replace.
    ASSERT_EQ(p.call("save_settings", R"({"config":{"theme":"before"}})"), (Answered{true, "null"}));
    // config.json replaced by a directory that cannot be renamed over
    fs::remove(p.config_path());
    // Renaming a file over a directory fails with EISDIR, whose system text ends the expected
    // error. The entry inside also keeps the directory from being removed as an empty one.
    fs::create_directories(p.config_path() / "x");
    EXPECT_EQ(p.call("save_settings", R"({"config":{"theme":"after","minimizeToTray":false}})"),
              (Answered{false, jstr("Internal error: Failed to write config file: Is a directory")}));
    state::AppConfig before;
    before.theme = "before";
    // The live record and the flag may change only after the file is written. Changing them first
    // would leave "after" and false in memory with nothing on disk to match.
    EXPECT_EQ(p.call("get_settings", "{}"), (Answered{true, json::to_compact(before)}));
    EXPECT_TRUE(p.st().minimize_to_tray.load());
}

TEST(SettingsCommands, SavesInFlightTogetherKeepFileAndRecordAlike) {
    TempDir dir{"tavrix-settings"};
    Program p(dir.path());
    std::vector<std::future<Answered>> calls;
    // Theme and overlayX carry the same number, so a record mixed from two saves would show, for
    // example "t3" with an overlayX of 5.
    for (int i = 0; i < 16; ++i) {
        calls.push_back(p.start("save_settings", R"({"config":{"theme":"t)" + std::to_string(i) + R"(","overlayX":)" +
                                                     std::to_string(i) + "}}"));
        // Reads run between the saves. Their order against the saves is not fixed, so below they
        // only have to succeed.
        calls.push_back(p.start("get_settings", "{}"));
    }
    for (std::size_t i = 0; i < calls.size(); ++i) {
        ASSERT_EQ(calls[i].wait_for(10s), std::future_status::ready);
        const Answered a = calls[i].get();
        EXPECT_TRUE(a.ok) << a;
        // Saves sit at the even places and reads at the odd ones, as the loop above pushed them in
        // pairs.
        if (i % 2 == 0) {
            EXPECT_EQ(a.json, "null");
        }
    }
    // whichever save came last, the file holds what the live record holds
    const Answered live = p.call("get_settings", "{}");
    // All futures have been collected by now, so no save can fall between reading the live record
    // and reading the file.
    const state::AppConfig on_disk = state::load_config(p.st().app_data_dir);
    EXPECT_EQ(live.json, json::to_compact(on_disk));
    EXPECT_EQ(on_disk.theme, "t" + std::to_string(on_disk.overlayX));
}

TEST(SettingsCommands, BeforeTheStateIsManaged) {
    TempDir dir{"tavrix-settings"};
    Program p(dir.path(), false);
    EXPECT_EQ(p.call("get_settings", "{}"),
              (Answered{false, jstr("state not managed for field `state` on command `get_settings`. You must call "
                                    "`.manage()` before using this command")}));
    EXPECT_EQ(p.call("lookup_player", "{}"),
              (Answered{false, jstr("state not managed for field `state` on command `lookup_player`. You must call "
                                    "`.manage()` before using this command")}));
    // An unknown name is reported as such even without state. Its text is not JSON-encoded,
    // because start() fills it in itself when no handler is found.
    EXPECT_EQ(p.call("no_such_command", "{}"), (Answered{false, "Command no_such_command not found"}));
}

}  // namespace
}  // namespace tavrix::commands
