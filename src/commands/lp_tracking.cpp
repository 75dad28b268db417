/*
 * Keeps a history of ranked readings per player in a JSON file and reads it back. Recording
 * fetches the entries, takes a lock for the puuid, then the directory's lock, and runs the
 * blocking append inside; reading runs the loader on the blocking pool. Both go through the
 * loader, which tells an absent file, an unparsable one and a failed read apart. The puuid has to
 * be checked before a path is built, because it becomes part of the file name.
 */
#include "commands/lp_tracking.hpp"

#include <chrono>
#include <system_error>

#include "base/atomic_file.hpp"
#include "base/file_read.hpp"
#include "base/utf8.hpp"
#include "logging/log.hpp"
#include "riot_api/client.hpp"
#include "riot_api/platform.hpp"
#include "state/dir_pass.hpp"

namespace tavrix::commands {

// The members are required, so one stored reading that lacks a member makes the whole file
// unparsable. Adding a required member here would do that to existing files, and the next append
// would move them aside.
TAVRIX_JSON_DEFINE(LpSnapshot, "LpSnapshot",
    json::required<&LpSnapshot::timestamp>("timestamp"),
    json::required<&LpSnapshot::tier>("tier"),
    json::required<&LpSnapshot::rank>("rank"),
    json::required<&LpSnapshot::leaguePoints>("leaguePoints"),
    json::required<&LpSnapshot::wins>("wins"),
    json::required<&LpSnapshot::losses>("losses"),
    json::required<&LpSnapshot::queueType>("queueType"))

TAVRIX_JSON_DEFINE(LpHistory, "LpHistory",
    json::required<&LpHistory::puuid>("puuid"),
    json::required<&LpHistory::snapshots>("snapshots"))

namespace {

riot::ApiError invalid_puuid() { return riot::ApiError::internal("Invalid puuid"); }

}  // namespace

bool is_valid_puuid(std::string_view puuid) {
    if (puuid.empty()) return false;
    for (char c : puuid) {
        // Dots, slashes and backslashes fail this test, so the file name cannot lead out of the
        // directory. The ranges are spelled out and do not depend on the locale.
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_';
        if (!ok) return false;
    }
    return true;
}

std::filesystem::path lp_history_path(const std::filesystem::path& dir, std::string_view puuid) {
    std::string name = "lp_history_";
    name += puuid;
    name += ".json";
    return dir / name;
}

Result<LoadedHistory, std::string> load_lp_history(const std::filesystem::path& dir, const std::string& puuid) {
    LoadedHistory out;
    // Set first, so that the early returns for an absent or unparsable file carry the puuid with
    // an empty list.
    out.history.puuid = puuid;
    base::FileRead read = base::read_regular_file(lp_history_path(dir, puuid), base::kMaxDataFileBytes);
    if (read.status == base::FileRead::Status::Missing) return out;
    if (!read.ok()) return Err{read.error_text()};
    out.exists = true;
    const std::string& text = read.bytes;
    // Bad UTF-8 is an error, not an unparsable history, so an append stops here and does not move
    // the file aside.
    if (!base::is_valid_utf8(text)) return Err{std::string("stream did not contain valid UTF-8")};
    auto parsed = json::from_text<LpHistory>(text);
    if (!parsed) {
        // Returned as a success so that the caller chooses: append moves the file aside, while
        // get_lp_history answers with the empty history.
        out.unparsable = true;
        out.parse_error = parsed.error().to_string();
        return out;
    }
    out.history = std::move(*parsed);
    return out;
}

Result<LpHistory, std::string> append_lp_snapshots(const std::filesystem::path& dir, const std::string& puuid,
                                                   const std::vector<riot::LeagueEntryDto>& entries,
                                                   std::int64_t now_ms) {
    auto loaded = load_lp_history(dir, puuid);
    if (!loaded) return Err{std::move(loaded.error())};
    const auto path = lp_history_path(dir, puuid);
    if (loaded->unparsable) {
        // Keep the readings that cannot be read now rather than writing over them.
        std::filesystem::path aside;
        // If the move fails the append must stop, as the write below would replace the unread
        // file.
        if (const std::error_code err = base::move_aside(path, now_ms, aside)) return Err{err.message()};
        log::warn(kLpLogTarget, "LP history file could not be read as a history; moved aside",
                  {{"path", aside.string()}, {"error", loaded->parse_error}});
    }

    LpHistory history = std::move(loaded->history);
    // A player with entries in two queues gains two readings with the same timestamp.
    for (const auto& e : entries)
        history.snapshots.push_back(
            LpSnapshot{now_ms, e.tier, e.rank, e.leaguePoints, e.wins, e.losses, e.queueType});
    // The limit counts readings of all queues together. With 99 stored and 2 added there are 101,
    // and the oldest one goes. The size test is needed because end() minus 100 would fall before
    // begin() in a shorter list.
    if (history.snapshots.size() > kLpHistoryLimit)
        history.snapshots.erase(history.snapshots.begin(),
                                history.snapshots.end() - static_cast<std::ptrdiff_t>(kLpHistoryLimit));

    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return Err{ec.message()};
    // what an earlier write cut short by a kill left behind
    base::remove_stale_temp_files(dir, path.filename().string());
    if (auto err = base::write_file_atomic(path, json::to_pretty(history))) return Err{err.message()};
    return history;
}

std::int64_t unix_millis_now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return ms < 0 ? 0 : static_cast<std::int64_t>(ms);
}

Task<riot::ApiResult<LpHistory>> record_lp_snapshot(state::AppState& state, rt::Runtime& runtime, std::string puuid,
                                                    std::string platform) {
    if (!is_valid_puuid(puuid)) co_return Err{invalid_puuid()};
    auto p = riot::parse_platform(platform);
    if (!p) co_return Err{std::move(p.error())};
    // Fetched before either lock is taken, so a slow request does not hold up other recordings.
    auto entries = co_await riot::fetch_league_entries(*state.riot_client, *p, puuid);
    if (!entries) co_return Err{std::move(entries.error())};

    // Held until the coroutine ends; it puts recordings of one player in this process in line
    // before they compete for the directory.
    auto guard = co_await state.lp_history_locks.lock(puuid);
    // Filled by the lambda through its reference, and still empty when the pass is refused, so
    // refused has to be checked before this is read.
    std::optional<Result<LpHistory, std::string>> written;
    auto refused = co_await state::run_locked_pass(runtime, *state.clock, state.app_data_dir, [&] {
        // Stamped once the lock is held: the readings of every process then land in time order.
        written.emplace(append_lp_snapshots(state.app_data_dir, puuid, *entries, unix_millis_now()));
    });
    if (refused) co_return Err{riot::ApiError::internal(std::move(refused->text))};
    // Tests the Result inside the optional, not the optional itself.
    if (!*written) co_return Err{riot::ApiError::internal(std::move(written->error()))};
    co_return std::move(**written);
}

Task<riot::ApiResult<LpHistory>> get_lp_history(state::AppState& state, rt::Runtime& runtime, std::string puuid) {
    if (!is_valid_puuid(puuid)) co_return Err{invalid_puuid()};
    // Takes no lock: the file is replaced atomically, so a read gets the old history or the new
    // one whole.
    auto loaded = co_await runtime.run_blocking([&] { return load_lp_history(state.app_data_dir, puuid); });
    if (!loaded) co_return Err{riot::ApiError::internal(std::move(loaded.error()))};
    co_return std::move(loaded->history);
}

}  // namespace tavrix::commands
