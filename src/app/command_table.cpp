// The command table: the 68 names in registration order, each bound to its body.
//
// A row is one bind() line: the name, then one key per payload parameter, in the order of the body's parameters
// (see dispatch/command.hpp for the parameter kinds), with the body's family header included below:
//
//   bind<&commands::get_damage_breakdown>("get_damage_breakdown", "matchId", "platform"),
//
// A command that can answer from memory at once is a bind_fast() line instead, naming its try_ function too:
//
//   bind_fast<&commands::get_settings, &commands::try_get_settings>("get_settings"),
#include "app/command_table.hpp"

#include "commands/advanced_analytics.hpp"
#include "commands/analytics.hpp"
#include "commands/challenges.hpp"
#include "commands/champ_select.hpp"
#include "commands/champion_data.hpp"
#include "commands/champion_mastery.hpp"
#include "commands/clash.hpp"
#include "commands/flash.hpp"
#include "commands/leaderboard.hpp"
#include "commands/live_game.hpp"
#include "commands/lp_tracking.hpp"
#include "commands/match_detail.hpp"
#include "commands/match_history.hpp"
#include "commands/monitor.hpp"
#include "commands/objective_tracker.hpp"
#include "commands/player.hpp"
#include "commands/settings.hpp"
#include "commands/static_data.hpp"
#include "commands/update.hpp"

namespace tavrix::app {

namespace {

using dispatch::bind;
using dispatch::bind_fast;
using dispatch::CommandEntry;

// A key is tied to its parameter by place, so a row must change together with its body's
// signature. Similar commands do not share one order: get_tier_list takes "role", "patch", but
// get_champion_detail takes "championId", "patch", "role"; and "count" is the third key of
// get_match_history but the second of get_lcu_match_history, which has no "platform". The spelling
// is part of the page's call too: "puuid" names one value in most rows, "puuids" is the key of
// resolve_summoner_names and detect_premades. The three bind_fast rows have no keys. Being
// constexpr, the table is complete before any code runs, so no start-up order matters.
constexpr CommandEntry kTable[] = {
    bind<&commands::lookup_player>("lookup_player", "gameName", "tagLine", "platform"),
    bind<&commands::get_live_game>("get_live_game", "puuid", "platform"),
    bind<&commands::get_match_history>("get_match_history", "puuid", "platform", "count", "start"),
    bind<&commands::get_lcu_match_history>("get_lcu_match_history", "puuid", "count", "start"),
    bind<&commands::get_stored_match_history>("get_stored_match_history", "puuid", "count", "start"),
    bind<&commands::persist_lcu_matches>("persist_lcu_matches", "puuid", "matches"),
    bind<&commands::get_ddragon_version>("get_ddragon_version"),
    bind<&commands::get_champion_names_map>("get_champion_names_map"),
    bind_fast<&commands::get_settings, &commands::try_get_settings>("get_settings"),
    bind<&commands::save_settings>("save_settings", "config"),
    bind_fast<&commands::get_flash_timers, &commands::try_get_flash_timers>("get_flash_timers"),
    bind<&commands::start_flash_timer>("start_flash_timer", "index"),
    bind<&commands::reset_flash_timer>("reset_flash_timer", "index"),
    bind<&commands::start_monitoring>("start_monitoring", "puuid", "platform"),
    bind<&commands::stop_monitoring>("stop_monitoring"),
    bind_fast<&commands::get_monitor_status, &commands::try_get_monitor_status>("get_monitor_status"),
    bind<&commands::get_lcu_summoner>("get_lcu_summoner"),
    bind<&commands::get_postgame_scores>("get_postgame_scores"),
    bind<&commands::get_match_detail>("get_match_detail", "matchId", "platform"),
    bind<&commands::get_lcu_match_detail>("get_lcu_match_detail", "gameId", "puuid"),
    bind<&commands::get_match_timeline>("get_match_timeline", "matchId", "platform"),
    bind<&commands::get_champion_masteries>("get_champion_masteries", "puuid", "platform"),
    bind<&commands::get_top_champion_masteries>("get_top_champion_masteries", "puuid", "platform", "count"),
    bind<&commands::get_total_mastery_score>("get_total_mastery_score", "puuid", "platform"),
    bind<&commands::get_player_challenges>("get_player_challenges", "puuid", "platform"),
    bind<&commands::get_challenge_configs>("get_challenge_configs", "platform"),
    bind<&commands::get_clash_player>("get_clash_player", "puuid", "platform"),
    bind<&commands::get_clash_team>("get_clash_team", "teamId", "platform"),
    bind<&commands::get_clash_tournaments>("get_clash_tournaments", "platform"),
    bind<&commands::get_challenger_league>("get_challenger_league", "platform", "queue"),
    bind<&commands::get_grandmaster_league>("get_grandmaster_league", "platform", "queue"),
    bind<&commands::get_master_league>("get_master_league", "platform", "queue"),
    bind<&commands::resolve_summoner_names>("resolve_summoner_names", "puuids", "platform"),
    bind<&commands::get_champ_select_session>("get_champ_select_session"),
    bind<&commands::get_current_queue_id>("get_current_queue_id"),
    bind<&commands::get_rune_pages>("get_rune_pages"),
    bind<&commands::import_rune_page>("import_rune_page", "page"),
    bind<&commands::import_item_set>("import_item_set", "itemSet"),
    bind<&commands::get_pregame_analysis>("get_pregame_analysis", "puuid", "championId", "platform"),
    bind<&commands::get_damage_breakdown>("get_damage_breakdown", "matchId", "platform"),
    bind<&commands::get_role_stats>("get_role_stats", "puuid", "platform"),
    bind<&commands::get_champion_pool>("get_champion_pool", "puuid", "platform"),
    bind<&commands::get_build_path_analysis>("get_build_path_analysis", "matchId", "platform"),
    bind<&commands::get_early_game_analysis>("get_early_game_analysis", "matchId", "platform"),
    bind<&commands::detect_premades>("detect_premades", "puuids", "platform"),
    bind<&commands::get_player_tags>("get_player_tags", "puuid", "platform"),
    bind<&commands::multi_search>("multi_search", "players", "platform"),
    bind<&commands::export_match_data>("export_match_data", "matchId", "platform", "format"),
    bind<&commands::save_game_note>("save_game_note", "matchId", "note"),
    bind<&commands::get_game_notes>("get_game_notes"),
    bind<&commands::get_skill_order_analysis>("get_skill_order_analysis", "matchId", "platform"),
    bind<&commands::get_champion_recommendations>("get_champion_recommendations", "puuid", "platform",
                                                   "teamChampionIds", "position"),
    bind<&commands::get_vision_analysis>("get_vision_analysis", "matchId", "platform"),
    bind<&commands::get_end_of_game_stats>("get_end_of_game_stats"),
    bind<&commands::record_lp_snapshot>("record_lp_snapshot", "puuid", "platform"),
    bind<&commands::get_lp_history>("get_lp_history", "puuid"),
    bind<&commands::get_live_objectives>("get_live_objectives"),
    bind<&commands::get_objective_timers>("get_objective_timers"),
    bind<&commands::get_game_client_data>("get_game_client_data"),
    bind<&commands::get_tier_list>("get_tier_list", "role", "patch"),
    bind<&commands::get_champion_detail>("get_champion_detail", "championId", "patch", "role"),
    bind<&commands::get_all_items>("get_all_items"),
    bind<&commands::get_all_runes>("get_all_runes"),
    bind<&commands::get_skill_recommendation>("get_skill_recommendation", "championId", "role"),
    bind<&commands::get_benchmark_data>("get_benchmark_data", "championId", "role"),
    bind<&commands::get_workers_health>("get_workers_health"),
    bind<&commands::check_for_update>("check_for_update"),
    bind<&commands::download_and_install_update>("download_and_install_update", "downloadUrl"),
};

}  // namespace

// The span views the array without copying it. kTable has static storage, so the view stays valid
// for the whole run, however long the dispatcher built in Program::attach holds on to it. The
// length comes from the array's type: a row added to or removed from kTable changes it with no
// count to update here. kTable has internal linkage, which makes this function the way for other
// files to reach the rows, and the const element type keeps them read-only.
std::span<const CommandEntry> command_table() { return kTable; }

}  // namespace tavrix::app
