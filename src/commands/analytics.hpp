#pragma once
// The match analytics commands: views of a player's recent matches, of several players, and of one match, the
// match export and the game notes. The views themselves are the pure functions of src/analytics.
#include <cstdint>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "analytics/records.hpp"
#include "dispatch/command.hpp"
#include "riot_api/errors.hpp"
#include "runtime/runtime.hpp"
#include "state/state.hpp"

namespace tavrix::commands {

// Mastery of the champion and the player's form on it over the 20 newest matches.
Task<riot::ApiResult<analytics::PregameAnalysis>> get_pregame_analysis(state::AppState& state,
                                                                       rt::Runtime& runtime,
                                                                       std::string puuid,
                                                                       std::int64_t championId, std::string platform);
// The 20 newest matches by position.
Task<riot::ApiResult<std::vector<analytics::RoleStats>>> get_role_stats(state::AppState& state,
                                                                        rt::Runtime& runtime,
                                                                        std::string puuid,
                                                                        std::string platform);
// The 30 newest matches by champion, with the player's mastery.
Task<riot::ApiResult<std::vector<analytics::ChampionPoolEntry>>> get_champion_pool(state::AppState& state,
                                                                                   rt::Runtime& runtime,
                                                                                   std::string puuid,
                                                                                   std::string platform);
// Up to seven tags over the 20 newest matches.
Task<riot::ApiResult<std::vector<analytics::PlayerTag>>> get_player_tags(state::AppState& state,
                                                                         rt::Runtime& runtime,
                                                                         std::string puuid,
                                                                         std::string platform);

// Groups of players who share at least 3 of the founder's 10 newest matches.
Task<riot::ApiResult<std::vector<analytics::PremadeGroup>>> detect_premades(state::AppState& state,
                                                                            std::vector<std::string> puuids,
                                                                            std::string platform);
// The ranked row of each Riot ID [game name, tag line] that names an account, in input order.
Task<riot::ApiResult<std::vector<analytics::MultiSearchResult>>> multi_search(
    state::AppState& state, std::vector<std::tuple<std::string, std::string>> players, std::string platform);

Task<riot::ApiResult<std::vector<analytics::DamageBreakdownEntry>>> get_damage_breakdown(state::AppState& state,
                                                                                         rt::Runtime& runtime,
                                                                                         std::string matchId,
                                                                                         std::string platform);
Task<riot::ApiResult<std::vector<analytics::BuildPathEntry>>> get_build_path_analysis(state::AppState& state,
                                                                                      rt::Runtime& runtime,
                                                                                      std::string matchId,
                                                                                      std::string platform);
Task<riot::ApiResult<std::vector<analytics::EarlyGameEntry>>> get_early_game_analysis(state::AppState& state,
                                                                                      rt::Runtime& runtime,
                                                                                      std::string matchId,
                                                                                      std::string platform);

// The match as "csv" rows or indented "json" text, answered as a JSON string; another format fails with
// "Unknown format: {}" once the match has been fetched. The indented text is made from the match as the cache keeps
// it, escaped into the answer piece by piece, so neither the record nor the indented text is ever held whole.
Task<riot::ApiResult<dispatch::RawJson>> export_match_data(state::AppState& state,
                                                           rt::Runtime& runtime, std::string matchId,
                                                           std::string platform, std::string format);

// Sets, replaces (moved to the end with a new time) or, with an empty note, deletes the note of one match in
// game_notes.json. Saves are serialised (AppState::game_notes_lock, then the directory's lock, whose wait is
// bounded by state::kDirLockWait: past it the save fails with state::kDirLockBusyText and writes nothing); the
// file is replaced whole (temporary file, flush, rename), and content that does not parse is first moved aside to
// "game_notes.json.corrupt-{unix ms}" (with "-1", "-2", … when that name is taken).
Task<riot::ApiResult<Unit>> save_game_note(state::AppState& state, rt::Runtime& runtime, std::string matchId,
                                           std::string note);
// The save's load-modify-write of dir/game_notes.json with the time now_ms; blocking, run under the directory's
// lock.
riot::ApiResult<Unit> save_game_note_file(const std::filesystem::path& dir, const std::string& match_id,
                                          const std::string& note, std::int64_t now_ms);
// Every note in file order; [] without a file or for content that does not parse.
Task<riot::ApiResult<std::vector<analytics::GameNote>>> get_game_notes(state::AppState& state, rt::Runtime& runtime);

}  // namespace tavrix::commands
