/*
 * Finds the match of a game that just ended, scores it and announces it. The task polls for the
 * player's newest match, falls back to the League client when the game's id is known, and lets a
 * candidate through only if it passes the same test that ended the polling. The scores are stored
 * before the event is sent and the window is built, so a page that reacts to either can already
 * read them. postgame_scores holds one text, which each finished analysis replaces.
 */
#include "game_monitor/postgame.hpp"

#include <utility>

#include "ddragon/service.hpp"
#include "host/windows.hpp"
#include "json/document.hpp"
#include "json/writer.hpp"
#include "lcu/conversion.hpp"
#include "riot_api/client.hpp"
#include "scoring/scoring.hpp"
#include "state/state.hpp"
#include "workers_api/client.hpp"

namespace tavrix::game_monitor {

namespace {

// The id is kept beside the match because the id 0 case compares it with the note, and the event
// and the window address both carry it.
struct Candidate {
    std::string match_id;
    riot::MatchDto match;
};

// Champion names the League client's copy lacks, from the static data (left absent when it has none).
Task<void> fill_champion_names(state::AppState& state, riot::MatchDto& match) {
    ddragon::ChampionMap champions;
    // When the lookup fails the map stays empty and the loop below changes nothing.
    if (auto map = co_await state.ddragon_cache->get_champion_map(*state.riot_client)) champions = std::move(*map);
    for (riot::ParticipantDto& p : match.info.participants) {
        // A name already present is kept, and champion id 0 is not looked up.
        if (p.championName || p.championId == 0) continue;
        if (auto it = champions.find(p.championId); it != champions.end()) p.championName = it->second;
    }
}

}  // namespace

// The scores keep the order in which compute_performance_scores returns them.
std::string postgame_result(const riot::MatchDto& match, const std::string& ddragon_version) {
    json::Document scores = json::Document::array();
    for (const scoring::PerformanceScore& s : scoring::compute_performance_scores(match))
        scores.push_back(json::to_document(s));
    json::Document result = json::Document::object();
    result["ddragonVersion"] = ddragon_version;
    result["scores"] = std::move(scores);
    return json::to_compact_text(result);
}

host::WindowOptions postgame_window(const std::string& match_id) {
    host::WindowOptions o;
    o.label = std::string(kPostgameLabel);
    o.page = "postgame.html?matchId=" + riot::encode_path_segment(match_id);
    o.title = "Post-Game Analysis";
    o.inner_size = {500, 600};
    o.resizable = false;
    o.center = true;
    return o;
}

Task<void> run_postgame_analysis(std::shared_ptr<host::AppHandle> app, std::shared_ptr<state::AppState> state,
                                 std::string puuid, std::int64_t game_id, riot::Platform platform,
                                 std::optional<std::string> newest_at_start) {
    const riot::RegionalRoute route = riot::regional_route(platform);
    rt::Clock& clock = *state->clock;
    riot::RiotClient& riot = *state->riot_client;
    // Without the id, only a match newer than the one noted at the start can be this game.
    if (game_id == 0 && !newest_at_start) co_return;
    co_await clock.sleep(kPostgameFirstWait);

    // The match of the ended game: by its id, or (id 0) any newest match other than the one noted at the start.
    auto is_the_game = [&](const Candidate& c) {
        // The note is read only for id 0, where the early return above has made sure it exists. An
        // empty note, from a player with no match yet, differs from any real id, so the first
        // match to appear is accepted.
        return game_id != 0 ? c.match.info.gameId == game_id : c.match_id != *newest_at_start;
    };

    std::optional<Candidate> last;
    // With five attempts that each end in a wait, the pauses add up to at most 15 + 5 * 10 = 65
    // seconds, besides the requests themselves.
    for (int attempt = 0; attempt < kPostgameAttempts; ++attempt) {
        auto ids = co_await riot::fetch_match_ids(riot, route, puuid, 0, 1);
        // A failed id lookup ends the polling at once, while a failed match download further down
        // is tried again. The League client can still be asked after either.
        if (!ids) break;
        // For id 0 an unchanged newest id already shows that the game is not listed yet, so its
        // match is not downloaded.
        if (ids->empty() || (game_id == 0 && ids->front() == *newest_at_start)) {
            co_await clock.sleep(kPostgameRetryWait);
            continue;
        }
        auto match = co_await riot::fetch_match(riot, route, ids->front());
        if (!match) {
            co_await clock.sleep(kPostgameRetryWait);
            continue;
        }
        // A match of another game is kept here too, which is why the test is repeated after the
        // loop.
        last = Candidate{ids->front(), std::move(*match)};
        if (is_the_game(*last)) break;
        co_await clock.sleep(kPostgameRetryWait);
    }

    // The League client's copy, asked by the game's id.
    if ((!last || !is_the_game(*last)) && game_id != 0) {
        auto client_game = co_await lcu::fetch_lcu_game(*state, game_id, puuid);
        if (client_game) {
            co_await fill_champion_names(*state, *client_game);
            std::string id = client_game->metadata.matchId;
            last = Candidate{std::move(id), std::move(*client_game)};
        }
    }
    // Another game's match is never shown as this one's.
    if (!last || !is_the_game(*last)) co_return;

    // The upload is awaited but its outcome is ignored, so a failure does not keep the scores or
    // the window from appearing.
    if (workers_api::is_upload_queue(last->match.info.queueId))
        (void)co_await state->workers_client->store_match_with_timeout(puuid, riot::match_to_value(last->match));

    // Stays empty when the version lookup fails; the result then carries an empty
    // "ddragonVersion".
    std::string version;
    if (auto v = co_await state->ddragon_cache->get_latest_version(riot)) version = std::move(*v);
    std::string result = postgame_result(last->match, version);
    {
        // The block releases the write lock before the event goes out, so a page asking for the
        // scores does not wait on this task.
        auto stored = co_await state->postgame_scores.write();
        *stored = std::move(result);
    }

    json::Writer ready;
    ready.begin_object();
    ready.key("matchId");
    ready.string(last->match_id);
    ready.end_object();
    app->emit("postgame-ready", ready.take());

    // A label can belong to one window only, so one left from an earlier game is closed before the
    // new one is built; the host runs the calls in this order.
    if (co_await host::window_exists(*app, std::string(kPostgameLabel))) app->close_window(kPostgameLabel);
    (void)co_await host::build_window(*app, postgame_window(last->match_id));
}

}  // namespace tavrix::game_monitor
