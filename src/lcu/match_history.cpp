/*
 * Fetches one page of a player's matches from the local League client, trying several addresses
 * until one yields a list of games. fetch_lcu_match_history copies the connection data, decides
 * whether the requested player is the one logged in, and builds the paths from that. try_candidate
 * then reads one path, find_games locates the list in the answer and the games are converted. The
 * selection handed to the reader and the lookup in find_games must accept the same two shapes, or
 * a list would be dropped before it is looked for.
 */
#include "lcu/match_history.hpp"

#include <limits>

#include "lcu/conversion.hpp"
#include "lcu/get_json.hpp"
#include "lcu/own_player.hpp"
#include "lcu/request.hpp"
#include "logging/log.hpp"
#include "riot_api/client.hpp"
#include "state/state.hpp"

namespace tavrix::lcu {

namespace {

const char* type_name(const json::Document& v) {
    if (v.is_null()) return "null";
    if (v.is_boolean()) return "bool";
    // Wide integers are tested here, ahead of the cases below, so that they are reported as a
    // number and never reach the final "object".
    if (v.is_number() || json::is_wide_integer(v)) return "number";
    if (v.is_string()) return "string";
    if (v.is_array()) return "array";
    return "object";
}

std::string range_query(std::uint32_t begin, std::uint32_t end) {
    return "?begIndex=" + std::to_string(begin) + "&endIndex=" + std::to_string(end);
}

}  // namespace

const json::Selection& lcu_history_selection() {
    // Built once, on the first call; the static keeps the returned reference valid for later
    // reads.
    static const json::Selection history = [] {
        json::Selection games;
        games.key = "games";
        games.elements.push_back(lcu_game_selection());
        // The copy is taken while games has no members yet, so it describes one nested level and
        // no more. Together they cover {"games":[...]} and {"games":{"games":[...]}}.
        json::Selection inner = games;
        games.members.push_back(std::move(inner));
        json::Selection top;
        top.other_keys = true;
        top.members.push_back(std::move(games));
        return top;
    }();
    return history;
}

namespace {

// One candidate: the list of games it answered, or its failure text.
Task<Result<std::vector<riot::MatchDto>, std::string>> try_candidate(http::HttpClient& client,
                                                                      const Endpoint& endpoint,
                                                                      const std::string& path) {
    auto doc = co_await get_json(client, endpoint, path, &lcu_history_selection());
    if (!doc) co_return Err{std::move(doc.error())};
    // On success this is a pointer into doc, so doc must stay alive and unchanged until the loop
    // below is done.
    auto games = find_games(*doc);
    if (!games) co_return Err{redact(games.error(), endpoint)};  // it names the answer's keys
    std::vector<riot::MatchDto> out;
    out.reserve((*games)->size());
    // A game that does not convert is skipped, so the page can be shorter than the client's list.
    // An empty list still counts as success and ends the search for the caller.
    for (const auto& game : **games)
        if (auto match = convert_lcu_game(game)) out.push_back(std::move(*match));
    co_return out;
}

}  // namespace

std::uint32_t history_end_index(std::uint32_t begin, std::uint32_t count) {
    // The sum is made in 64 bits so that it cannot wrap. Begin 40 with count 50 gives 40 + 20 =
    // 60; begin 4294967290 with count 50 gives 4294967310, which the next line cuts to 4294967295.
    const std::uint64_t end = std::uint64_t{begin} + std::min(count, kLcuHistoryPageLimit);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(end, std::numeric_limits<std::uint32_t>::max()));
}

std::string debug_quoted(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char ch : text) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the c < 0x20 test;
        // as unsigned they reach the last branch and UTF-8 text is copied unchanged.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case 0: out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    out += "\\u{";
                    if (c >= 0x10) out += kHex[c >> 4];
                    out += kHex[c & 15];
                    out += '}';
                } else {
                    out += ch;
                }
        }
    }
    return out + "\"";
}

// The result points into body, so the caller must keep body alive while using it.
Result<const json::Document*, std::string> find_games(const json::Document& body) {
    const json::Document* games = nullptr;
    if (body.is_object()) {
        if (auto it = body.find("games"); it != body.end()) games = &*it;
    }
    if (!games) {
        // An object without members ends as "Some([])", while a body that is no object keeps
        // "None".
        std::string keys = "None";
        if (body.is_object()) {
            keys = "Some([";
            bool first = true;
            for (const auto& [name, value] : body.items()) {
                if (!first) keys += ", ";
                first = false;
                keys += debug_quoted(name);
            }
            keys += "])";
        }
        return Err{"No 'games' field in response. Keys: " + keys};
    }
    // An object whose inner "games" is absent or no array falls through to the last error, which
    // names the outer value: {"games":{"games":5}} reports "object".
    if (games->is_object()) {
        if (auto inner = games->find("games"); inner != games->end() && inner->is_array()) return &*inner;
    }
    if (games->is_array()) return games;
    return Err{std::string("'games' is not an array. Type: ") + type_name(*games)};
}

Task<Result<std::vector<riot::MatchDto>, std::string>> fetch_lcu_match_history(state::AppState& state,
                                                                                std::string puuid,
                                                                                std::uint32_t count,
                                                                                std::optional<std::uint32_t> start) {
    const std::uint32_t begin = start.value_or(0);
    const std::string range = range_query(begin, history_end_index(begin, count));

    auto access = co_await copy_client_access(state);
    if (!access) co_return Err{std::string("LCU not connected")};
    // A reference into access, which lives in the coroutine's frame and so outlasts every request
    // below.
    const Endpoint& endpoint = access->endpoint;

    auto own = co_await fetch_own_player(*state.local_client, endpoint);
    // Failing to learn the own player is not an error: mine stays false and only the requested
    // puuid's address is tried.
    bool mine = false;
    if (own) mine = co_await is_logged_in_player(*state.riot_client, access->region, *own, puuid);

    // Every value placed into a path is encoded, so none can add query values of its own.
    const std::string products = "/lol-match-history/v1/products/lol/";
    std::vector<std::string> paths;
    if (mine && own->ids.puuid) paths.push_back(products + riot::encode_path_segment(*own->ids.puuid) + "/matches" + range);
    // Avoids asking the same address twice. With own puuid "A" and requested "A" one products path
    // is built; with requested "B" matched by Riot ID, the path of "A" comes first and that of "B"
    // second.
    if (!(mine && own->ids.puuid && *own->ids.puuid == puuid))
        paths.push_back(products + riot::encode_path_segment(puuid) + "/matches" + range);
    if (mine) {
        paths.push_back(products + "current-summoner/matches" + range);
        if (own->ids.account_id)
            paths.push_back("/lol-match-history/v3/matchlist/account/" + riot::encode_path_segment(*own->ids.account_id) +
                            range);
    }

    std::string failures;
    // There is at least one path: the requested puuid's when mine is false, current-summoner when
    // it is true. The joined error therefore always has an entry.
    for (const std::string& path : paths) {
        const std::string address = lcu_url(endpoint.port, path);
        auto got = co_await try_candidate(*state.local_client, endpoint, path);
        if (!got) {
            if (!failures.empty()) failures += " | ";
            failures += address + " -> " + got.error();
            continue;
        }
        log::info(kLcuLogTarget,
                  "LCU match history: " + std::to_string(got->size()) + " matches from " + address);
        // Depends on the player and not on which address answered, so every candidate's games get
        // the same treatment.
        if (mine && own->ids.puuid)
            for (auto& match : *got) substitute_own_puuid(match, own->ids.puuid, puuid);
        co_return std::move(*got);
    }
    co_return Err{std::move(failures)};
}

}  // namespace tavrix::lcu
