/*
 * Builds one answer about a player's current game from the first of three sources found to have
 * it. The command asks the game client, then the League client if the game client gave no
 * document, then the spectator service. The matching helpers decide whether a local game is the
 * asked player's, first without a request and then with a fetched Riot ID. The chosen game is
 * joined with static names, a version and ranked entries and written as compact JSON. A failure to
 * get the static data ends the command, while a failed rank lookup just leaves that player out.
 */
#include "commands/live_game.hpp"

#include <chrono>

#include "ddragon/service.hpp"
#include "game_client/live_game.hpp"
#include "json/writer.hpp"
#include "lcu/gameflow.hpp"
#include "riot_api/client.hpp"

namespace tavrix::commands {

namespace {

bool has_puuid(std::string_view puuid, const riot::CurrentGameInfo& game) {
    // A participant's puuid can be empty, so an empty search text would match such an entry and
    // claim a game that is not the player's.
    if (puuid.empty()) return false;
    for (const auto& p : game.participants)
        if (p.puuid == puuid) return true;
    return false;
}

bool names(const riot::AccountDto* account, std::string_view name) {
    // A null account matches nobody, which lets callers try a first pass before the Riot ID is
    // fetched. An account lacking either half of the ID matches nobody too.
    if (!account || !account->gameName || !account->tagLine) return false;
    return game_client::name_matches_riot_id(name, *account->gameName, *account->tagLine);
}

// The player's Riot ID, asked for at most once per call and only when it is needed.
class RiotIdOnce {
public:
    RiotIdOnce(riot::RiotClient& client, riot::RegionalRoute route, std::string puuid)
        : client_(client), route_(route), puuid_(std::move(puuid)) {}

    Task<const riot::AccountDto*> get() {
        if (!asked_ && !puuid_.empty()) {
            // Set before the request and left set when it fails, so a later call returns null and
            // does not ask again.
            asked_ = true;
            auto account = co_await riot::fetch_account_by_puuid(client_, route_, puuid_);
            if (account) account_ = std::move(*account);
        }
        // The pointer leads into this object and is valid only as long as the object lives.
        co_return account_ ? &*account_ : nullptr;
    }

private:
    riot::RiotClient& client_;
    riot::RegionalRoute route_;
    std::string puuid_;
    bool asked_ = false;
    std::optional<riot::AccountDto> account_;
};

void write_name_map(json::Writer& w, const std::unordered_map<std::int64_t, std::string>& map) {
    w.begin_object();
    for (const auto& [key, name] : map) {
        // JSON member names are strings, so id 157 is written as "157". The map is unordered, so
        // the order of members is not fixed.
        w.key(std::to_string(key));
        w.string(name);
    }
    w.end_object();
}

}  // namespace

Task<ParticipantRanks> fetch_participant_ranks(riot::RiotClient& client, riot::Platform platform,
                                               const std::vector<riot::CurrentGameParticipant>& participants) {
    ParticipantRanks ranks;
    for (const auto& p : participants) {
        if (p.puuid.empty()) continue;
        auto entries = co_await riot::fetch_league_entries(client, platform, p.puuid);
        if (!entries) {
            const auto* limited = entries.error().get_if<riot::ApiError::RateLimited>();
            if (!limited) continue;
            // The wait holds up the whole loop, so participants further down the list are delayed
            // as well. A second failure of whatever kind drops this one.
            co_await client.clock().sleep(std::chrono::seconds(limited->seconds));
            entries = co_await riot::fetch_league_entries(client, platform, p.puuid);
            if (!entries) continue;
        }
        // An empty answer is stored too: a puuid with an empty list was looked up with success,
        // while a puuid without a key was not.
        ranks[p.puuid] = std::move(*entries);
    }
    co_return ranks;
}

LocalMatch match_client_game(std::string_view puuid, const riot::AccountDto* account,
                             const game_client::AllGameData& doc, const riot::CurrentGameInfo* session) {
    // Comes first because it needs no account. It tells that the player is in the game, but not
    // whether they are the local player.
    if (session && has_puuid(puuid, *session)) return LocalMatch::SessionPuuid;
    // Tested before the player list: a hit there is reported as OtherPlayer, which makes
    // keep_puuid_with_its_player clear the puuid.
    if (doc.activePlayer && names(account, doc.activePlayer->summonerName)) return LocalMatch::ActivePlayer;
    for (const auto& player : doc.allPlayers) {
        if (names(account, player.summonerName)) return LocalMatch::OtherPlayer;
        if (player.riotId && names(account, *player.riotId)) return LocalMatch::OtherPlayer;
    }
    return LocalMatch::None;
}

void keep_puuid_with_its_player(riot::CurrentGameInfo& live, std::string_view puuid, LocalMatch match,
                                const riot::CurrentGameInfo* session) {
    if (puuid.empty()) return;
    // OtherPlayer settles it at once. A SessionPuuid match leaves it open, and the pairing below
    // decides.
    bool someone_else = match == LocalMatch::OtherPlayer;
    if (session) {
        // the League-client player the merge pairs with each entry that holds the puuid
        for (const auto& p : live.participants) {
            if (p.puuid != puuid) continue;
            for (const auto& q : session->participants) {
                // Entries are paired by champion and team, and the first pair found counts. If the
                // live entry with puuid A plays champion 157 on team 100 and the session has puuid
                // B there, A belongs to someone else.
                if (q.championId != p.championId || q.teamId != p.teamId) continue;
                // An empty session puuid proves nothing, so it does not take the puuid away.
                if (!q.puuid.empty() && q.puuid != puuid) someone_else = true;
                break;
            }
        }
    }
    if (!someone_else) return;
    for (auto& p : live.participants)
        if (p.puuid == puuid) p.puuid.clear();
}

bool in_league_client_game(std::string_view puuid, const riot::AccountDto* account, const riot::CurrentGameInfo& game) {
    if (has_puuid(puuid, game)) return true;
    // Reached when no puuid matched: a participant's customization objects may show a name, which
    // is compared with the Riot ID.
    for (const auto& p : game.participants)
        for (const auto& o : p.gameCustomizationObjects)
            if (o.category == lcu::kPlayerNameCategory && names(account, o.content)) return true;
    return false;
}

std::string write_live_game_response(const riot::CurrentGameInfo& game, const ParticipantRanks& ranks,
                                     const std::unordered_map<std::int64_t, std::string>& champion_names,
                                     const std::unordered_map<std::int64_t, std::string>& spell_names,
                                     std::string_view version) {
    json::Writer w(json::Writer::Style::Compact);
    w.begin_object();
    w.key("gameInfo");
    w.value(game);
    w.key("participantRanks");
    w.begin_object();
    for (const auto& [puuid, entries] : ranks) {
        w.key(puuid);
        riot::write_league_entries(entries, w);
    }
    w.end_object();
    w.key("championNames");
    write_name_map(w, champion_names);
    w.key("spellNames");
    write_name_map(w, spell_names);
    w.key("ddragonVersion");
    w.string(version);
    w.end_object();
    return w.take();
}

Task<riot::ApiResult<dispatch::RawJson>> get_live_game(state::AppState& state, std::string puuid,
                                                       std::string platform) {
    auto p = riot::parse_platform(platform);
    if (!p) co_return Err{std::move(p.error())};
    riot::RiotClient& riot = *state.riot_client;
    RiotIdOnce riot_id(riot, riot::regional_route(*p), puuid);

    // 1. The game client, completed with the League client's session players, when the player is in it.
    std::optional<riot::CurrentGameInfo> game;
    // Stays true when the running game turns out not to hold the player; step 2 is then skipped
    // and the spectator service is asked.
    bool local_game_runs = false;
    if (auto doc = co_await game_client::fetch_all_game_data(*state.local_client)) {
        local_game_runs = true;
        auto session = co_await lcu::fetch_session_game(state);
        const riot::CurrentGameInfo* s = session ? &*session : nullptr;
        // Tried with a null account first, so a session that lists the puuid saves the account
        // request.
        LocalMatch match = match_client_game(puuid, nullptr, *doc, s);
        if (match == LocalMatch::None) match = match_client_game(puuid, co_await riot_id.get(), *doc, s);
        if (match != LocalMatch::None) {
            game = co_await game_client::build_client_live_game(state, *doc, puuid);
            // The order matters: the build puts the asked puuid on the local player, this step
            // takes it back if it is not theirs, and the merge then completes the entries from the
            // session.
            keep_puuid_with_its_player(*game, puuid, match, s);
            if (session) game_client::merge_live_participants(*game, *session);
        }
    }
    // 2. The League client's game while it is in game flow.
    if (!game && !local_game_runs) {
        if (auto lcu_game = co_await lcu::fetch_in_progress_game(state)) {
            bool member = in_league_client_game(puuid, nullptr, *lcu_game);
            if (!member) member = in_league_client_game(puuid, co_await riot_id.get(), *lcu_game);
            if (member) game = std::move(lcu_game);
        }
    }
    // 3. The Riot spectator service.
    if (!game) {
        auto active = co_await riot::fetch_active_game(riot, *p, puuid);
        // This is the last source, so its error is the command's answer. Past this block game
        // holds a value.
        if (!active) co_return Err{std::move(active.error())};
        game = std::move(*active);
    }

    auto& cache = *state.ddragon_cache;
    // The static data is fetched before the ranks, so a failure here ends the command before a
    // request is spent on each participant.
    auto version = co_await cache.get_latest_version(riot);
    if (!version) co_return Err{std::move(version.error())};
    auto champions = co_await cache.get_champion_map(riot);
    if (!champions) co_return Err{std::move(champions.error())};
    auto spells = co_await cache.get_summoner_spell_names(riot);
    if (!spells) co_return Err{std::move(spells.error())};

    const ParticipantRanks ranks = co_await fetch_participant_ranks(riot, *p, game->participants);
    co_return dispatch::RawJson{write_live_game_response(*game, ranks, *champions, *spells, *version)};
}

}  // namespace tavrix::commands
