#pragma once
// Whether a requested player is the League client's logged-in player. The client's own history addresses and the
// own-player substitution serve only that player: a friend looked up on the same machine must never be shown the
// client's games under the friend's puuid.
//
//   auto own = co_await lcu::fetch_own_player(*state.local_client, endpoint);      // one current-summoner read
//   bool mine = own && co_await lcu::is_logged_in_player(*state.riot_client, region, *own, puuid);
#include <optional>
#include <string>
#include <string_view>

#include "lcu/request.hpp"
#include "lcu/summoner.hpp"
#include "riot_api/platform.hpp"
#include "runtime/runtime.hpp"

namespace tavrix::riot {
class RiotClient;
}
namespace tavrix::state {
struct AppState;
}

namespace tavrix::lcu {

// The logged-in player as one current-summoner answer gives it.
struct OwnPlayer {
    LcuSummonerIds ids;
    // The Riot ID, when the answer holds both as texts.
    std::optional<std::string> game_name;
    std::optional<std::string> tag_line;
    friend bool operator==(const OwnPlayer&, const OwnPlayer&) = default;
};

// None when the body is not JSON; the parts that are not there stay none.
std::optional<OwnPlayer> read_own_player(std::string_view body);
// GET the current summoner: none when it cannot be sent, the status is outside 200-299 or the body is not JSON.
Task<std::optional<OwnPlayer>> fetch_own_player(http::HttpClient& client, const Endpoint& endpoint);

// Port, password and region, copied under one read lock; none without port or password.
struct ClientAccess {
    Endpoint endpoint;
    std::optional<std::string> region;
};
Task<std::optional<ClientAccess>> copy_client_access(state::AppState& state);

// The regional route for account requests about the client's region; AMERICAS when the region is unknown (every
// regional host serves every account).
riot::RegionalRoute account_route(const std::optional<std::string>& region);

// "a#b" against "A#B": equal lengths, A-Z folded to a-z, other bytes exact.
bool same_riot_id(std::string_view game_a, std::string_view tag_a, std::string_view game_b, std::string_view tag_b);

// True when `requested_puuid` is the client's own puuid, or when account-v1 gives for it a Riot ID equal (ASCII
// case folded) to the client's gameName#tagLine. Any failure on the way is "not shown".
Task<bool> is_logged_in_player(riot::RiotClient& client, const std::optional<std::string>& region,
                               const OwnPlayer& own, const std::string& requested_puuid);

}  // namespace tavrix::lcu
