/*
 * Maps the champ-select records to and from JSON text, and digs one queue id out of a document of
 * any shape. The TAVRIX_JSON_DEFINE tables tie the struct members to their JSON keys, and the
 * session reader and writer both work through them. read_queue_id uses no record and walks the
 * parsed tree by hand. Both readers hand kMaxReadBytes to the parser and return none when it
 * fails.
 */
#include "lcu/champ_select.hpp"

#include <limits>

#include "json/document.hpp"
#include "lcu/request.hpp"

namespace tavrix::lcu {

using json::member;

// Each string is the key in the client's JSON. A member renamed in C++ must keep its string, or
// the value is no longer found and the default silently stands.
TAVRIX_JSON_DEFINE(ChampSelectTimer, "ChampSelectTimer",
                   member<&ChampSelectTimer::adjustedTimeLeftInPhase>("adjustedTimeLeftInPhase"),
                   member<&ChampSelectTimer::internalNowInEpoch>("internalNowInEpoch"),
                   member<&ChampSelectTimer::phase>("phase"))

TAVRIX_JSON_DEFINE(ChampSelectTeamMember, "ChampSelectTeamMember",
                   member<&ChampSelectTeamMember::cellId>("cellId"),
                   member<&ChampSelectTeamMember::championId>("championId"),
                   member<&ChampSelectTeamMember::championPickIntent>("championPickIntent"),
                   member<&ChampSelectTeamMember::puuid>("puuid"),
                   member<&ChampSelectTeamMember::assignedPosition>("assignedPosition"),
                   member<&ChampSelectTeamMember::summonerId>("summonerId"),
                   member<&ChampSelectTeamMember::spell1Id>("spell1Id"),
                   member<&ChampSelectTeamMember::spell2Id>("spell2Id"), member<&ChampSelectTeamMember::team>("team"))

TAVRIX_JSON_DEFINE(ChampSelectAction, "ChampSelectAction", member<&ChampSelectAction::actorCellId>("actorCellId"),
                   member<&ChampSelectAction::championId>("championId"),
                   member<&ChampSelectAction::completed>("completed"), member<&ChampSelectAction::id>("id"),
                   member<&ChampSelectAction::type>("type"))

TAVRIX_JSON_DEFINE(ChampSelectBans, "ChampSelectBans", member<&ChampSelectBans::myTeamBans>("myTeamBans"),
                   member<&ChampSelectBans::theirTeamBans>("theirTeamBans"),
                   member<&ChampSelectBans::numBans>("numBans"))

TAVRIX_JSON_DEFINE(BenchChampion, "BenchChampion", member<&BenchChampion::championId>("championId"))

TAVRIX_JSON_DEFINE(ChampSelectSession, "ChampSelectSession", member<&ChampSelectSession::gameId>("gameId"),
                   member<&ChampSelectSession::timer>("timer"), member<&ChampSelectSession::myTeam>("myTeam"),
                   member<&ChampSelectSession::theirTeam>("theirTeam"),
                   member<&ChampSelectSession::actions>("actions"),
                   member<&ChampSelectSession::localPlayerCellId>("localPlayerCellId"),
                   member<&ChampSelectSession::bans>("bans"),
                   member<&ChampSelectSession::benchChampions>("benchChampions"))

std::optional<ChampSelectSession> read_champ_select_session(std::string_view body) {
    auto r = json::from_text<ChampSelectSession>(body, kMaxReadBytes);
    // The parser's reason is dropped here: a caller learns only that there is no session.
    if (!r) return std::nullopt;
    return std::move(*r);
}

std::string write_champ_select_session(const ChampSelectSession& session) { return json::to_compact(session); }

std::optional<std::int64_t> read_queue_id(std::string_view body) {
    auto doc = json::parse(body, kMaxReadBytes);
    if (!doc) return std::nullopt;
    const json::Document* v = &*doc;
    for (std::string_view key : {"gameData", "queue", "id"}) {
        // A missing step gives 0, not none, which is kept for text that does not parse:
        // {"gameData":{}} stops at "queue" with 0.
        if (!v->is_object()) return 0;
        auto it = v->find(key);
        if (it == v->end()) return 0;
        v = &*it;
    }
    // Tested first because is_number_integer also holds for unsigned numbers. Without the range
    // check 9223372036854775808 would turn negative.
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return 0;
        return static_cast<std::int64_t>(u);
    }
    // Negative integers arrive here; fractions, texts and null fall through to 0.
    if (v->is_number_integer()) return v->get<std::int64_t>();
    return 0;
}

}  // namespace tavrix::lcu
