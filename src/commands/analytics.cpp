/*
 * Runs the analytics commands and keeps the game notes file. The match commands parse the
 * platform, fetch through the Riot client and leave the arithmetic to the analytics functions;
 * those over a player's recent matches feed a window object one match at a time. A failed request
 * for additional data, such as masteries or league entries, leaves that data empty, while a single
 * match or timeline that cannot be fetched ends the call. Saving a note reads the whole file,
 * changes the list and writes it anew, under state.game_notes_lock and inside run_locked_pass;
 * loading takes no such lock.
 */
#include "commands/analytics.hpp"

#include <cerrno>
#include <chrono>
#include <system_error>

#include "analytics/notes.hpp"
#include "base/atomic_file.hpp"
#include "base/file_read.hpp"
#include "base/utf8.hpp"
#include "json/writer.hpp"
#include "logging/log.hpp"

#include "analytics/players.hpp"
#include "analytics/recent_matches.hpp"
#include "analytics/single_match.hpp"
#include "commands/kept_text.hpp"
#include "commands/recent_matches.hpp"
#include "riot_api/account.hpp"
#include "riot_api/champion_mastery.hpp"
#include "riot_api/client.hpp"
#include "riot_api/league.hpp"
#include "riot_api/match_v5.hpp"
#include "riot_api/platform.hpp"
#include "state/dir_pass.hpp"

namespace tavrix::commands {

Task<riot::ApiResult<analytics::PregameAnalysis>> get_pregame_analysis(state::AppState& state,
                                                                       rt::Runtime& runtime,
                                                                       std::string puuid,
                                                                       std::int64_t championId, std::string platform) {
    auto p = riot::parse_platform(platform);
    if (!p) co_return Err{std::move(p.error())};
    // Failures further down do not end the call, so a missing key has to be caught here or it
    // would look like a player without data.
    if (auto no_key = state.riot_client->missing_key_error()) co_return Err{std::move(*no_key)};
    auto& client = *state.riot_client;
    analytics::Mastery mastery;
    // When this request fails, mastery keeps its default value and the analysis goes on from the
    // matches alone.
    if (auto m = co_await riot::fetch_champion_mastery(client, *p, puuid, championId))
        mastery = {m->championLevel, m->championPoints};
    analytics::PregameWindow window(puuid, championId);
    // The window sees one match at a time and takes what it needs in add, so this function never
    // holds a list of the 20 matches.
    co_await read_recent_matches(runtime, client, riot::regional_route(*p), puuid, 20,
                                 [&](const riot::MatchDto& m) { window.add(m); });
    co_return window.result(mastery);
}

Task<riot::ApiResult<std::vector<analytics::RoleStats>>> get_role_stats(state::AppState& state,
                                                                        rt::Runtime& runtime,
                                                                        std::string puuid,
                                                                        std::string platform) {
    auto p = riot::parse_platform(platform);
    if (!p) co_return Err{std::move(p.error())};
    // The outcome of read_recent_matches is not looked at, so this is the one place where a
    // missing key becomes an error.
    if (auto no_key = state.riot_client->missing_key_error()) co_return Err{std::move(*no_key)};
    analytics::RoleWindow window(puuid);
    co_await read_recent_matches(runtime, *state.riot_client, riot::regional_route(*p), puuid, 20,
                                 [&](const riot::MatchDto& m) { window.add(m); });
    // The result rests on the matches that reached the lambda; one that could not be read is
    // simply not counted.
    co_return window.result();
}

Task<riot::ApiResult<std::vector<analytics::ChampionPoolEntry>>> get_champion_pool(state::AppState& state,
                                                                                   rt::Runtime& runtime,
                                                                                   std::string puuid,
                                                                                   std::string platform) {
    auto p = riot::parse_platform(platform);
    if (!p) co_return Err{std::move(p.error())};
    if (auto no_key = state.riot_client->missing_key_error()) co_return Err{std::move(*no_key)};
    auto& client = *state.riot_client;
    analytics::ChampionPoolWindow window(puuid);
    co_await read_recent_matches(runtime, client, riot::regional_route(*p), puuid, 30,
                                 [&](const riot::MatchDto& m) { window.add(m); });
    // asked even for an empty window
    auto masteries = co_await riot::fetch_champion_masteries(client, *p, puuid);
    // A failed mastery request becomes an empty span, so the pool is still built from the matches.
    // The span only views the vector inside masteries, which therefore has to stay alive until
    // result returns.
    co_return window.result(masteries ? std::span<const riot::ChampionMasteryDto>(*masteries)
                                      : std::span<const riot::ChampionMasteryDto>());
}

Task<riot::ApiResult<std::vector<analytics::PlayerTag>>> get_player_tags(state::AppState& state,
                                                                         rt::Runtime& runtime,
                                                                         std::string puuid,
                                                                         std::string platform) {
    auto p = riot::parse_platform(platform);
    if (!p) co_return Err{std::move(p.error())};
    // As in get_role_stats, a missing key must be reported before the window is filled, since
    // nothing after this point returns an error.
    if (auto no_key = state.riot_client->missing_key_error()) co_return Err{std::move(*no_key)};
    analytics::TagWindow window(puuid);
    co_await read_recent_matches(runtime, *state.riot_client, riot::regional_route(*p), puuid, 20,
                                 [&](const riot::MatchDto& m) { window.add(m); });
    co_return window.result();
}

Task<riot::ApiResult<std::vector<analytics::PremadeGroup>>> detect_premades(state::AppState& state,
                                                                            std::vector<std::string> puuids,
                                                                            std::string platform) {
    auto p = riot::parse_platform(platform);
    if (!p) co_return Err{std::move(p.error())};
    // Failed id requests below turn into empty lists; without this test a missing key would come
    // back as a successful answer.
    if (auto no_key = state.riot_client->missing_key_error()) co_return Err{std::move(*no_key)};
    const auto route = riot::regional_route(*p);
    std::vector<analytics::PlayerMatches> players;
    // Repeated puuids are dropped first: a second copy would cost another request and stand in the
    // list as another player with the very same matches.
    for (auto& puuid : analytics::distinct_puuids(puuids)) {
        auto ids = co_await riot::fetch_match_ids(*state.riot_client, route, puuid, 0, 10);
        // A player whose ids cannot be fetched stays in the list with no matches, so one failure
        // does not cost the others their groups. The puuid is moved only now, after the request
        // has used it.
        players.emplace_back(std::move(puuid), ids ? std::move(*ids) : std::vector<std::string>());
    }
    co_return analytics::group_premades(players);
}

Task<riot::ApiResult<std::vector<analytics::MultiSearchResult>>> multi_search(
    state::AppState& state, std::vector<std::tuple<std::string, std::string>> players, std::string platform) {
    auto p = riot::parse_platform(platform);
    if (!p) co_return Err{std::move(p.error())};
    if (auto no_key = state.riot_client->missing_key_error()) co_return Err{std::move(*no_key)};
    auto& client = *state.riot_client;
    const auto route = riot::regional_route(*p);
    std::vector<analytics::MultiSearchResult> rows;
    for (auto& [game_name, tag_line] : players) {
        // The list of players is the coroutine's own parameter, so the two strings can be moved
        // out of it; they are not read again.
        auto account = co_await riot::fetch_account_by_riot_id(client, route, std::move(game_name), std::move(tag_line));
        // A player whose account cannot be fetched gets no row, so the answer can be shorter than
        // the request: three players with one failed lookup give two rows, still in the order
        // asked.
        if (!account) continue;
        auto entries = co_await riot::fetch_league_entries(client, *p, account->puuid);
        // Unlike a failed account lookup, a failed league request keeps the player's row, built
        // from an empty list of entries.
        rows.push_back(analytics::multi_search_result(*account, entries ? *entries : std::vector<riot::LeagueEntryDto>()));
    }
    co_return rows;
}

Task<riot::ApiResult<std::vector<analytics::DamageBreakdownEntry>>> get_damage_breakdown(state::AppState& state,
                                                                                         rt::Runtime& runtime,
                                                                                         std::string matchId,
                                                                                         std::string platform) {
    auto p = riot::parse_platform(platform);
    if (!p) co_return Err{std::move(p.error())};
    auto match = co_await riot::fetch_kept_match(*state.riot_client, riot::regional_route(*p), std::move(matchId));
    // The failure of the fetch is itself the answer here, so no separate test for a missing key
    // comes before it.
    if (!match) co_return Err{std::move(match.error())};
    auto rows = analytics::damage_breakdown(match->value);
    drop_kept(runtime, *match);
    co_return rows;
}

namespace {

// The match, then its timeline with the frames the analyses look at (minutes 10 and 15); the first failure ends
// the call. The match's text goes before the timeline is asked for.
struct MatchAndTimeline {
    riot::MatchDto match;
    // Noted separately because drop_record is given this size at a time when the text itself is
    // already gone.
    std::size_t match_text_bytes = 0;
    riot::MatchTimelineDto timeline;
};

Task<riot::ApiResult<MatchAndTimeline>> match_and_timeline(state::AppState& state, std::string match_id,
                                                           std::string platform) {
    auto p = riot::parse_platform(platform);
    if (!p) co_return Err{std::move(p.error())};
    const auto route = riot::regional_route(*p);
    MatchAndTimeline out;
    {
        // The id is copied for this request because the timeline request below needs it again and
        // takes the original.
        auto match = co_await riot::fetch_kept_match(*state.riot_client, route, match_id);
        if (!match) co_return Err{std::move(match.error())};
        // out.match outlives the text, which is let go at the end of this scope, so the record
        // must not point into that text.
        out.match = std::move(match->value);
        // Only the value was moved out on the line above; the text is a member of its own and can
        // still be measured.
        out.match_text_bytes = match->text->size();
    }
    std::vector<std::int64_t> minutes(2);
    minutes[0] = 10;
    minutes[1] = 15;
    auto timeline =
        co_await riot::fetch_match_timeline_minutes(*state.riot_client, route, std::move(match_id), std::move(minutes));
    // Without a timeline the match already fetched is given up too: callers get both or an error,
    // never half a result.
    if (!timeline) co_return Err{std::move(timeline.error())};
    out.timeline = std::move(*timeline);
    co_return out;
}

}  // namespace

Task<riot::ApiResult<std::vector<analytics::BuildPathEntry>>> get_build_path_analysis(state::AppState& state,
                                                                                      rt::Runtime& runtime,
                                                                                      std::string matchId,
                                                                                      std::string platform) {
    auto both = co_await match_and_timeline(state, std::move(matchId), std::move(platform));
    if (!both) co_return Err{std::move(both.error())};
    // Both records are read here in full, since the match is given to drop_record next. The
    // timeline is not passed on and ends with this coroutine.
    auto rows = analytics::build_path_analysis(both->match, both->timeline);
    drop_record(runtime, both->match, both->match_text_bytes);
    co_return rows;
}

Task<riot::ApiResult<std::vector<analytics::EarlyGameEntry>>> get_early_game_analysis(state::AppState& state,
                                                                                      rt::Runtime& runtime,
                                                                                      std::string matchId,
                                                                                      std::string platform) {
    auto both = co_await match_and_timeline(state, std::move(matchId), std::move(platform));
    if (!both) co_return Err{std::move(both.error())};
    // The rows have to be complete before the match goes to drop_record, as in
    // get_build_path_analysis.
    auto rows = analytics::early_game_analysis(both->match, both->timeline);
    drop_record(runtime, both->match, both->match_text_bytes);
    co_return rows;
}

namespace {

// The indented text of a value given compact, as the JSON string the answer holds.
std::string indented_string(std::string_view compact) {
    // measured first, so that the answer's buffer is made once
    std::size_t size = 2;
    // The count starts at 2 for the outer quotes, and this pass adds the escaped length of each
    // piece without storing anything. A piece reading "a" with its quotes counts 5 bytes, as each
    // quote becomes two characters; with the outer quotes that makes 7.
    json::write_indented(compact, [&size](std::string_view piece) { size += json::escaped_content_size(piece); });
    std::string out;
    out.reserve(size);
    out += '"';
    // The second pass must cut and escape the text as the first one did for the reserved size to
    // fit exactly. A mismatch would only cost a reallocation or spare room, as the string grows by
    // itself.
    json::write_indented(compact, [&out](std::string_view piece) { json::append_escaped_content(out, piece); });
    out += '"';
    return out;
}

}  // namespace

Task<riot::ApiResult<dispatch::RawJson>> export_match_data(state::AppState& state,
                                                           rt::Runtime& runtime, std::string matchId,
                                                           std::string platform, std::string format) {
    auto p = riot::parse_platform(platform);
    if (!p) co_return Err{std::move(p.error())};
    const auto route = riot::regional_route(*p);
    // The comparison is exact, so "CSV" in capitals does not come here and ends as an unknown
    // format.
    if (format == "csv") {
        auto match = co_await riot::fetch_kept_match(*state.riot_client, route, std::move(matchId));
        if (!match) co_return Err{std::move(match.error())};
        std::string csv = analytics::export_csv(match->value);
        drop_kept(runtime, *match);
        // RawJson carries finished JSON, so the CSV text is first turned into a JSON string, with
        // its line breaks and quotes escaped.
        co_return dispatch::RawJson{json::to_compact(csv)};
    }
    auto text = co_await riot::fetch_match_text(*state.riot_client, route, std::move(matchId));
    if (!text) co_return Err{std::move(text.error())};
    // The format is judged after the fetch, so an unknown format together with a match that cannot
    // be fetched reports the failure of the fetch.
    if (format != "json") co_return Err{riot::ApiError::internal("Unknown format: " + format)};
    // The first star opens the result and the second reaches the text it holds; indented_string
    // only reads that text and builds a new string.
    co_return dispatch::RawJson{indented_string(**text)};
}

// ---- game notes ----

namespace {

constexpr std::string_view kAnalyticsTarget = "tavrix::commands::analytics";
constexpr std::string_view kNotesFile = "game_notes.json";

std::int64_t now_unix_ms() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    // A system clock set before 1970 gives 0 instead of a negative stamp.
    return ms < 0 ? 0 : static_cast<std::int64_t>(ms);
}

// The file's text: none when there is no file; an error for any other failure to look at or read it (a file that
// is not UTF-8, not a regular file or larger than the bound included). Never waits on a pipe or a device.
riot::ApiResult<std::optional<std::string>> read_notes_file(const std::filesystem::path& path) {
    base::FileRead read = base::read_regular_file(path, base::kMaxDataFileBytes);
    // Success with an empty optional means that there is no file. An existing file of zero bytes
    // gives an empty text instead, which callers pass on to the parser.
    if (read.status == base::FileRead::Status::Missing) return std::optional<std::string>();
    if (!read.ok()) return Err{riot::ApiError::internal(read.error_text())};
    if (!base::is_valid_utf8(read.bytes)) return Err{riot::ApiError::internal("stream did not contain valid UTF-8")};
    return std::optional<std::string>(std::move(read.bytes));
}

// A missing file and one that does not parse both load as an empty list; only a failure to read is
// an error. The unparsable file stays where it is, as moving it aside is left to
// save_game_note_file.
riot::ApiResult<std::vector<analytics::GameNote>> load_notes(const std::filesystem::path& dir) {
    auto text = read_notes_file(dir / kNotesFile);
    if (!text) return Err{std::move(text.error())};
    if (!*text) return std::vector<analytics::GameNote>();
    auto notes = analytics::read_notes(**text);
    return notes ? std::move(*notes) : std::vector<analytics::GameNote>();
}

}  // namespace

// Reads all notes, changes the list and writes it back. Two calls at once could both start from
// the same old list, and the later write would then lose the other's note, so callers must run
// them one at a time, as save_game_note does.
riot::ApiResult<Unit> save_game_note_file(const std::filesystem::path& dir, const std::string& match_id,
                                          const std::string& note, std::int64_t now_ms) {
    const auto path = dir / kNotesFile;
    auto text = read_notes_file(path);
    // A read failure ends the save before anything is written. Going on with an empty list would
    // replace notes that are merely unreadable at the moment.
    if (!text) return Err{std::move(text.error())};
    std::vector<analytics::GameNote> notes;
    if (*text) {
        if (auto read = analytics::read_notes(**text)) {
            notes = std::move(*read);
        } else {
            // keep what cannot be read instead of writing over it
            std::filesystem::path aside;
            // If the file cannot be moved the save fails, because the write below would otherwise
            // replace it. After a successful move the list is empty and a new file is begun.
            if (const std::error_code err = base::move_aside(path, now_ms, aside))
                return Err{riot::ApiError::internal(err.message())};
            log::warn(kAnalyticsTarget, "Game notes file does not parse; moved aside", {{"path", aside.string()}});
        }
    }
    analytics::set_note(notes, match_id, note, now_ms);
    std::error_code ec;
    // A directory that already exists is no error; on a first save this call may be what creates
    // it.
    std::filesystem::create_directories(dir, ec);
    if (ec) return Err{riot::ApiError::internal(ec.message())};
    // what an earlier save cut short by a kill left behind
    base::remove_stale_temp_files(dir, kNotesFile);
    // The whole list is written, not just the changed note, so whatever was read above must still
    // be in it.
    if (const auto err = base::write_file_atomic(path, analytics::write_notes(notes)))
        return Err{riot::ApiError::internal(err.message())};
    return Unit{};
}

Task<riot::ApiResult<Unit>> save_game_note(state::AppState& state, rt::Runtime& runtime, std::string matchId,
                                           std::string note) {
    // Both texts are checked before any lock is taken. read_notes_file refuses a file that is not
    // valid UTF-8, so a single bad id or note, once written, could make later loads and saves
    // fail.
    if (!base::is_valid_utf8(matchId)) co_return Err{riot::ApiError::internal("Match id is not valid UTF-8")};
    if (!base::is_valid_utf8(note)) co_return Err{riot::ApiError::internal("Note is not valid UTF-8")};
    // The guard lives until the coroutine ends, so saves through the same state follow one another
    // with their reading, changing and writing undivided.
    auto guard = co_await state.game_notes_lock.lock();
    // The lambda returns nothing and leaves its outcome here. When the pass is refused this may
    // still be empty, which is why refused is tested before it is dereferenced.
    std::optional<riot::ApiResult<Unit>> saved;
    auto refused = co_await state::run_locked_pass(runtime, *state.clock, state.app_data_dir, [&] {
        // stamped once the lock is held, so the file's order is the order of the saves
        saved.emplace(save_game_note_file(state.app_data_dir, matchId, note, now_unix_ms()));
    });
    if (refused) co_return Err{riot::ApiError::internal(std::move(refused->text))};
    co_return std::move(*saved);
}

Task<riot::ApiResult<std::vector<analytics::GameNote>>> get_game_notes(state::AppState& state, rt::Runtime& runtime) {
    // The file is read inside run_blocking rather than in the coroutine itself. The lambda borrows
    // state, which has to stay alive until the awaited call is over.
    co_return co_await runtime.run_blocking([&] { return load_notes(state.app_data_dir); });
}

}  // namespace tavrix::commands
