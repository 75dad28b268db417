#pragma once
// LP tracking: one JSON file per player in the application data directory, "lp_history_{puuid}.json", holding
// the player's ranked readings, oldest first, the newest 100 kept.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"
#include "riot_api/errors.hpp"
#include "riot_api/league.hpp"
#include "runtime/runtime.hpp"
#include "state/state.hpp"

namespace tavrix::commands {

inline constexpr std::string_view kLpLogTarget = "tavrix::commands::lp_tracking";
inline constexpr std::size_t kLpHistoryLimit = 100;

struct LpSnapshot {
    std::int64_t timestamp = 0;  // Unix milliseconds
    std::string tier;
    std::string rank;
    std::int32_t leaguePoints = 0;
    std::int32_t wins = 0;
    std::int32_t losses = 0;
    std::string queueType;
    friend bool operator==(const LpSnapshot&, const LpSnapshot&) = default;
    TAVRIX_JSON_RECORD(LpSnapshot)
};

struct LpHistory {
    std::string puuid;
    std::vector<LpSnapshot> snapshots;
    friend bool operator==(const LpHistory&, const LpHistory&) = default;
    TAVRIX_JSON_RECORD(LpHistory)
};

// A puuid that may name a file: one or more ASCII letters, digits, "-" and "_".
bool is_valid_puuid(std::string_view puuid);
std::filesystem::path lp_history_path(const std::filesystem::path& dir, std::string_view puuid);

// What a history file holds.
struct LoadedHistory {
    LpHistory history;       // the file's history, or {puuid, []} when absent or unparsable
    bool exists = false;
    bool unparsable = false;
    std::string parse_error;  // the reader's message when unparsable
};
// Reads the history file of puuid. Only a missing file reads as no file; another failure to look at or read the
// file (permission, not UTF-8) is an error with the system's text, and the file is left alone.
Result<LoadedHistory, std::string> load_lp_history(const std::filesystem::path& dir, const std::string& puuid);

// Appends one reading per entry (all stamped now_ms), keeps the newest 100 and writes the file atomically. Run
// under the data directory's lock (state::run_locked_pass), so other processes lose no reading either. Blocking.
// A file that does not parse is first moved aside to "lp_history_{puuid}.json.corrupt-{now_ms}" (with "-1",
// "-2", … when that name is taken). Errors are the system's text; nothing is written after one.
Result<LpHistory, std::string> append_lp_snapshots(const std::filesystem::path& dir, const std::string& puuid,
                                                   const std::vector<riot::LeagueEntryDto>& entries,
                                                   std::int64_t now_ms);

// Milliseconds since the Unix epoch on the system clock; 0 before 1970.
std::int64_t unix_millis_now();

// Fetches the ranked entries, then appends them under the per-puuid lock and the directory's lock, stamped with
// the time read once that lock is held. A lock kept busy by another process past state::kDirLockWait fails with
// state::kDirLockBusyText, the file left as it was.
Task<riot::ApiResult<LpHistory>> record_lp_snapshot(state::AppState& state, rt::Runtime& runtime, std::string puuid,
                                                    std::string platform);
Task<riot::ApiResult<LpHistory>> get_lp_history(state::AppState& state, rt::Runtime& runtime, std::string puuid);

}  // namespace tavrix::commands
