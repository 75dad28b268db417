/*
 * Polls for the tracked player's game and turns its start and end into stored state, Flash timers,
 * overlay windows and events. Each pass of the loop asks the sources in turn and hands a game to
 * found() or a "not in game" answer to miss(); found() starts a game that is not yet tracked, and
 * miss() ends one after enough misses. The monitor state, the timer list and the configuration are
 * shared behind awaited locks, which are held in small blocks and released before network calls
 * and window work.
 */
#include "game_monitor/monitor.hpp"

#include <algorithm>
#include <variant>

#include "game_client/live_game.hpp"
#include "game_monitor/flash.hpp"
#include "game_monitor/overlays.hpp"
#include "game_monitor/postgame.hpp"
#include "json/writer.hpp"
#include "lcu/gameflow.hpp"
#include "riot_api/account.hpp"
#include "riot_api/client.hpp"
#include "riot_api/league.hpp"
#include "riot_api/platform.hpp"
#include "state/state.hpp"

namespace tavrix::game_monitor {

namespace {

// What the sources gave in one pass: a game, or the spectator's error.
using PassResult = std::variant<riot::CurrentGameInfo, riot::ApiError>;

// The two local sources come first and a game from either saves the spectator request. They report
// just "no game", so an error in the result comes from the spectator service.
Task<PassResult> find_game(state::AppState& state, const std::string& puuid, riot::Platform platform) {
    if (std::optional<riot::CurrentGameInfo> live = co_await game_client::fetch_local_live_game(state, puuid))
        co_return std::move(*live);
    if (std::optional<riot::CurrentGameInfo> client = co_await lcu::fetch_in_progress_game(state))
        co_return std::move(*client);
    riot::ApiResult<riot::CurrentGameInfo> spectator = co_await riot::fetch_active_game(*state.riot_client, platform, puuid);
    if (!spectator) co_return std::move(spectator.error());
    co_return std::move(*spectator);
}

// The queue is the outer loop, so a solo entry wins over a flex entry wherever they stand in the
// list. The result points into `entries`, which must outlive it.
const riot::LeagueEntryDto* ranked_entry(const std::vector<riot::LeagueEntryDto>& entries) {
    for (std::string_view queue : {"RANKED_SOLO_5x5", "RANKED_FLEX_SR"})
        for (const riot::LeagueEntryDto& e : entries)
            if (e.queueType == queue) return &e;
    return nullptr;
}

// What one task keeps from pass to pass.
struct Watch {
    // The shared pointers keep both objects alive for the task, but `runtime` is a plain reference
    // and must outlive it.
    std::shared_ptr<host::AppHandle> app;
    std::shared_ptr<state::AppState> state;
    rt::Runtime& runtime;
    // Noted at the start of a game whose id is 0, for its post-game analysis.
    NewestMatchNote newest_at_start;
};

Task<void> game_start(Watch& w, const riot::CurrentGameInfo& game, const std::string& puuid, riot::Platform platform) {
    state::AppState& state = *w.state;
    {
        // Recorded before the slower work below. This also replaces the id of an earlier game when
        // a different one is found without a miss in between.
        auto m = co_await state.monitor_state.write();
        m->inGame = true;
        m->currentGameId = game.gameId;
    }
    ddragon::ChampionMap champions;
    if (auto map = co_await state.ddragon_cache->get_champion_map(*state.riot_client)) champions = std::move(*map);
    // Built before the lock is taken, then moved in whole, and before "game-started" is emitted,
    // so a listener that reads the timers on that event finds the new game's list.
    FlashTimerList timers = enemy_timers(game, puuid, champions);
    {
        auto list = co_await state.flash_timers.write();
        *list = std::move(timers);
    }
    w.app->emit("game-started", game_started_payload(game));

    const riot::RegionalRoute route = riot::regional_route(platform);
    if (game.gameId == 0) {
        // Which match is the newest before this game, so that its post-game analysis can tell the new one.
        auto ids = co_await riot::fetch_match_ids(*state.riot_client, route, puuid, 0, 1);
        // An empty text means the player had no match yet, while none means the lookup failed; the
        // two must stay distinct.
        w.newest_at_start = ids ? NewestMatchNote(ids->empty() ? std::string() : ids->front()) : std::nullopt;
    }

    // The switches are copied out so that the configuration lock is not held while windows open.
    bool overlay = false, skill = false, objective = false, benchmark = false, insights = false;
    {
        auto cfg = co_await state.config.read();
        overlay = cfg->overlayEnabled;
        skill = cfg->skillOverlayEnabled;
        objective = cfg->objectiveOverlayEnabled;
        benchmark = cfg->benchmarkOverlayEnabled;
        insights = cfg->loadingInsightsEnabled;
    }
    if (overlay) co_await open_flash_overlay(*w.app, state);
    if (skill) co_await open_overlay_window(*w.app, "skill-overlay");
    if (objective) co_await open_overlay_window(*w.app, "objective-overlay");
    if (benchmark) co_await open_overlay_window(*w.app, "benchmark-overlay");
    if (insights) co_await open_overlay_window(*w.app, "loading-insights");

    // Names and ranks, one enemy after the other, at the same position as its timer.
    const std::vector<const riot::CurrentGameParticipant*> enemies = listed_enemies(game, puuid);
    // Index i fits the timer list because enemy_timers walked the same listed_enemies result. The
    // lock is taken anew for each write, and if the list was cleared meanwhile, the setters'
    // bounds check drops the text.
    for (std::size_t i = 0; i < enemies.size(); ++i) {
        const riot::CurrentGameParticipant& enemy = *enemies[i];
        // Account and rank lookups need a puuid, so such an enemy gets the name carried in its
        // customization objects, if there is one, and no rank.
        if (enemy.puuid.empty()) {
            for (const riot::GameCustomizationObject& o : enemy.gameCustomizationObjects) {
                if (o.category != kNameDisplayCategory) continue;
                if (!o.content.empty()) {
                    auto list = co_await state.flash_timers.write();
                    set_flash_timer_riot_id(*list, i, o.content);
                }
                break;
            }
            continue;
        }
        auto account = co_await riot::fetch_account_by_puuid(*state.riot_client, route, enemy.puuid);
        // A failed or empty account answer leaves the name as it was, and the rank is still asked
        // for.
        if (account && account->gameName && !account->gameName->empty()) {
            auto list = co_await state.flash_timers.write();
            set_flash_timer_riot_id(*list, i, *account->gameName);
        }
        auto entries = co_await riot::fetch_league_entries(*state.riot_client, platform, enemy.puuid);
        if (!entries) continue;
        if (const riot::LeagueEntryDto* e = ranked_entry(*entries)) {
            auto list = co_await state.flash_timers.write();
            set_flash_timer_rank(*list, i, e->tier, e->rank);
        }
    }
}

Task<void> miss(Watch& w, const std::string& puuid, riot::Platform platform) {
    state::AppState& state = *w.state;
    bool in_game = false;
    std::uint32_t misses = 0;
    {
        auto m = co_await state.monitor_state.write();
        // Counted even while no game is tracked; found() sets it back to 0, so the limit applies
        // to misses since the last accepted game.
        misses = ++m->missCount;
        in_game = m->inGame;
    }
    if (misses < kMissLimit || !in_game) co_return;
    std::optional<std::int64_t> game_id;
    {
        // Read again because the lock was released: another task may have ended the game, and then
        // there is nothing left to close.
        auto m = co_await state.monitor_state.read();
        in_game = m->inGame;
        game_id = m->currentGameId;
    }
    if (!in_game) co_return;

    {
        auto m = co_await state.monitor_state.write();
        // Cleared before the overlays are dismissed. currentGameId may keep its old value, since
        // is_tracked_game ignores it while inGame is false.
        m->inGame = false;
    }
    {
        auto list = co_await state.flash_timers.write();
        list->clear();
    }
    co_await dismiss_overlays(*w.app, state, w.runtime);
    w.app->emit("game-ended", std::string(kGameEndedPayload));
    if (game_id) {
        // Spawned, not awaited, so that polling goes on during the analysis. It gets its own
        // shared pointers and copies. The newest-match note matters just for id 0, where the
        // finished match cannot be named directly.
        w.runtime.spawn(run_postgame_analysis(w.app, w.state, puuid, *game_id, platform,
                                              *game_id == 0 ? w.newest_at_start : std::nullopt));
    }
}

Task<void> found(Watch& w, const riot::CurrentGameInfo& game, const std::string& puuid, riot::Platform platform) {
    state::AppState& state = *w.state;
    // A game with too few participants is neither a find nor a miss: the miss count and the
    // tracked game stay as they are.
    if (game.participants.size() < kMinParticipants) co_return;
    {
        auto m = co_await state.monitor_state.write();
        m->missCount = 0;
    }
    bool in_game = false;
    std::optional<std::int64_t> current;
    {
        auto m = co_await state.monitor_state.read();
        in_game = m->inGame;
        current = m->currentGameId;
    }
    if (!is_tracked_game(in_game, current, game.gameId)) {
        co_await game_start(w, game, puuid, platform);
        co_return;
    }
    // The same game; a game first seen without its id now has it.
    if (current == 0 && game.gameId != 0) {
        auto m = co_await state.monitor_state.write();
        // Checked again under the write lock, as the state may have changed since the read above.
        // With a stored 0 and a found 4711, the game keeps running as 4711 and the post-game
        // analysis receives the real id.
        if (m->inGame && m->currentGameId == 0) m->currentGameId = game.gameId;
    }
}

}  // namespace

double base_flash_cooldown(const riot::CurrentGameInfo& game) {
    // The condition takes in both comparisons, so either one alone selects 180 seconds.
    return game.mapId == 12 || game.gameMode == "ARAM" ? 180.0 : 300.0;
}

std::vector<const riot::CurrentGameParticipant*> listed_enemies(const riot::CurrentGameInfo& game,
                                                                std::string_view puuid) {
    // Stays 0 when no participant has the puuid; teams 100 and 200 then both differ from it, and
    // players of both are listed up to the limit.
    std::int64_t team = 0;
    for (const riot::CurrentGameParticipant& p : game.participants) {
        if (p.puuid == puuid) {
            team = p.teamId;
            break;
        }
    }
    std::vector<const riot::CurrentGameParticipant*> out;
    for (const riot::CurrentGameParticipant& p : game.participants) {
        // Tested before adding, so the list stops at exactly kEnemyLimit. The pointers refer to
        // game.participants, which must not be changed or destroyed while they are in use.
        if (out.size() == kEnemyLimit) break;
        if (p.teamId != team) out.push_back(&p);
    }
    return out;
}

FlashTimerList enemy_timers(const riot::CurrentGameInfo& game, std::string_view puuid,
                            const ddragon::ChampionMap& champions) {
    const double base = base_flash_cooldown(game);
    FlashTimerList list;
    for (const riot::CurrentGameParticipant* p : listed_enemies(game, puuid)) {
        FlashTimerEntry e;
        auto name = champions.find(p->championId);
        // A champion without a table entry still gets a label, such as "Champion(62)".
        e.championName = name != champions.end() ? name->second : "Champion(" + std::to_string(p->championId) + ")";
        // Taken before the push, so the index equals the entry's position, which the list
        // operations use to address it.
        e.enemyIndex = list.size();
        e.hasFlash = p->spell1Id == kFlashSpellId || p->spell2Id == kFlashSpellId;
        e.hasCosmicInsight = p->perks && std::find(p->perks->perkIds.begin(), p->perks->perkIds.end(),
                                                   kCosmicInsightPerk) != p->perks->perkIds.end();
        // Haste shortens the cooldown as base * 100 / (100 + haste): a haste of 25 would turn 300
        // seconds into 240. Without the perk the divisor is 100 and the base stays.
        e.cooldownSec = base * 100.0 / (100.0 + (e.hasCosmicInsight ? kCosmicInsightHaste : 0.0));
        list.push_back(std::move(e));
    }
    return list;
}

bool is_tracked_game(bool in_game, std::optional<std::int64_t> current_game_id, std::int64_t found_game_id) {
    if (!in_game || !current_game_id) return false;
    // An id of 0 means "not known" on either side and matches whatever the other holds: 4711 and 0
    // are the same game, 4711 and 4712 are not.
    return *current_game_id == found_game_id || *current_game_id == 0 || found_game_id == 0;
}

std::string game_started_payload(const riot::CurrentGameInfo& game) {
    json::Writer w;
    w.begin_object();
    w.key("gameId");
    w.integer(game.gameId);
    w.key("gameMode");
    // The key is written even without a mode, with null as its value.
    game.gameMode ? w.string(*game.gameMode) : w.null();
    w.end_object();
    return w.take();
}

Task<void> run_game_monitor(std::shared_ptr<host::AppHandle> app, std::shared_ptr<state::AppState> state,
                            rt::Runtime& runtime, std::uint64_t generation) {
    Watch w{std::move(app), std::move(state), runtime, std::nullopt};
    // Taken through w.state because the `state` parameter has been moved from.
    rt::Clock& clock = *w.state->clock;
    for (;;) {
        // Storing another generation retires this task. The test runs once per pass, so a pass or
        // sleep under way finishes first.
        if (w.state->monitor_generation.load() != generation) co_return;

        bool watching = false;
        {
            auto m = co_await w.state->monitor_state.read();
            watching = m->active && m->puuid && m->platform;
        }
        if (!watching) {
            co_await clock.sleep(kIdlePause);
            continue;
        }

        std::string puuid, platform_text;
        rt::Clock::duration pause{};
        {
            // The lock was released after the check above, so the fields may be gone by now;
            // value_or turns that into empty texts, which the next test catches. Copies are needed
            // because the pass outlasts the locks.
            auto m = co_await w.state->monitor_state.read();
            auto cfg = co_await w.state->config.read();
            puuid = m->puuid.value_or("");
            platform_text = m->platform.value_or("");
            // Read in each pass, so a changed interval applies from the next sleep.
            pause = state::poll_interval(*cfg);
        }
        if (puuid.empty() || platform_text.empty()) {
            co_await clock.sleep(kIdlePause);
            continue;
        }
        riot::ApiResult<riot::Platform> platform = riot::parse_platform(platform_text);
        if (!platform) {
            // An unreadable platform text does not end the task; the stored text is read again
            // after the pause.
            co_await clock.sleep(kPlatformPause);
            continue;
        }

        PassResult pass = co_await find_game(*w.state, puuid, *platform);
        if (auto* game = std::get_if<riot::CurrentGameInfo>(&pass)) {
            co_await found(w, *game, puuid, *platform);
        } else if (std::get<riot::ApiError>(pass).is<riot::ApiError::NotInGame>()) {
            // Other errors, such as a failed request, do not count as a miss, so a passing outage
            // does not end a running game.
            co_await miss(w, puuid, *platform);
        }
        // The pause follows the finished pass, so passes of this task do not overlap and the real
        // period is the pass time plus the pause.
        co_await clock.sleep(pause);
    }
}

}  // namespace tavrix::game_monitor
