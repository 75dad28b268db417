#pragma once
// The live-game command: which game a player is in right now, from the game client on this machine, the League
// client on this machine or the Riot spectator service (in that order), with every participant's ranked entries
// and the Data Dragon names of champions and summoner spells.
//
// The two local sources know only the user's own game: they answer for a puuid only when that player is in it
// (the puuid among the League client's session players, or the player's Riot ID naming the active player or a
// participant); otherwise the spectator service is asked.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dispatch/command.hpp"
#include "riot_api/account.hpp"
#include "riot_api/errors.hpp"
#include "riot_api/league.hpp"
#include "riot_api/platform.hpp"
#include "riot_api/spectator.hpp"
#include "runtime/runtime.hpp"
#include "state/state.hpp"

namespace tavrix::riot {
class RiotClient;
}
namespace tavrix::game_client {
struct AllGameData;
}

namespace tavrix::commands {

using ParticipantRanks = std::unordered_map<std::string, std::vector<riot::LeagueEntryDto>>;

// The ranked entries of every participant with a puuid, one after another; a rate-limited participant is waited
// out on the client's clock for the given seconds and asked once more; any other failure leaves it out.
Task<ParticipantRanks> fetch_participant_ranks(riot::RiotClient& client, riot::Platform platform,
                                               const std::vector<riot::CurrentGameParticipant>& participants);

// How a player is found in the game client's game: by puuid among the League client's session players, or by
// Riot ID naming the active player or another player of the document.
enum class LocalMatch { None, SessionPuuid, ActivePlayer, OtherPlayer };
LocalMatch match_client_game(std::string_view puuid, const riot::AccountDto* account,
                             const game_client::AllGameData& doc, const riot::CurrentGameInfo* session);

// The game client gives the asked puuid to the local player; when the player asked for is someone else in the
// user's game (named as another player, or the session pairs the local player's entry with another puuid), that
// puuid is taken back, so that the merge can fill the right ones.
void keep_puuid_with_its_player(riot::CurrentGameInfo& live, std::string_view puuid, LocalMatch match,
                                const riot::CurrentGameInfo* session);

// The same for the League client's game: among its players, or named by a participant's name display.
bool in_league_client_game(std::string_view puuid, const riot::AccountDto* account, const riot::CurrentGameInfo& game);

// {"gameInfo","participantRanks","championNames","spellNames","ddragonVersion"}, compact.
std::string write_live_game_response(const riot::CurrentGameInfo& game, const ParticipantRanks& ranks,
                                     const std::unordered_map<std::int64_t, std::string>& champion_names,
                                     const std::unordered_map<std::int64_t, std::string>& spell_names,
                                     std::string_view version);

Task<riot::ApiResult<dispatch::RawJson>> get_live_game(state::AppState& state, std::string puuid,
                                                       std::string platform);

}  // namespace tavrix::commands
