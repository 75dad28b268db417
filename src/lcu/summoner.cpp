/*
 * Reads the logged-in player from the League client's current-summoner answer, either as a Riot ID
 * or as identifiers. Both fetch functions share current_summoner_body for the request and the
 * status check, then hand the text to their own reader. read_summoner goes through the record
 * definition, while read_summoner_ids walks a parsed document and tolerates members of other
 * types.
 */
#include "lcu/summoner.hpp"

#include <limits>

#include "json/document.hpp"

namespace tavrix::lcu {

// These two keys may be absent and then leave their optionals empty, whereas the record below
// requires all three of its keys.
TAVRIX_JSON_DEFINE(LcuSummoner, "LcuSummoner", json::member<&LcuSummoner::gameName>("gameName"),
                   json::member<&LcuSummoner::tagLine>("tagLine"))

TAVRIX_JSON_DEFINE(DetectedSummoner, "DetectedSummoner", json::required<&DetectedSummoner::gameName>("gameName"),
                   json::required<&DetectedSummoner::tagLine>("tagLine"),
                   json::required<&DetectedSummoner::platform>("platform"))

std::optional<LcuSummoner> read_summoner(std::string_view body) {
    auto r = json::from_text<LcuSummoner>(body, kMaxReadBytes);
    if (!r) return std::nullopt;
    return std::move(*r);
}

std::optional<LcuSummonerIds> read_summoner_ids(std::string_view body) {
    auto doc = json::parse(body, kMaxReadBytes);
    if (!doc) return std::nullopt;
    LcuSummonerIds ids;
    // Valid JSON that is no object gives an empty pair, not a failure; only unparsable text
    // returns none.
    if (!doc->is_object()) return ids;
    if (auto it = doc->find("puuid"); it != doc->end() && it->is_string()) ids.puuid = it->get<std::string>();
    if (auto it = doc->find("accountId"); it != doc->end()) {
        // Unsigned values are taken first, so that an id above the signed 64-bit maximum, such as
        // 9223372036854775808, keeps its digits. A value of -5, a fraction or a text leaves
        // account_id empty.
        if (it->is_number_unsigned()) {
            ids.account_id = std::to_string(it->get<std::uint64_t>());
        } else if (it->is_number_integer() && it->get<std::int64_t>() >= 0) {
            ids.account_id = std::to_string(it->get<std::int64_t>());
        }
    }
    return ids;
}

std::string write_detected_summoner(const DetectedSummoner& summoner) { return json::to_compact(summoner); }

namespace {

// The body of a 2xx current-summoner answer, or none.
Task<std::optional<std::string>> current_summoner_body(http::HttpClient& client, const Endpoint& endpoint) {
    auto res = co_await send(client, endpoint, http::Method::Get, kCurrentSummonerPath);
    if (!res || !is_success(res->status)) co_return std::nullopt;
    auto text = take_text(*res);
    if (!text) co_return std::nullopt;
    co_return std::move(*text);
}

}  // namespace

Task<std::optional<LcuSummoner>> fetch_current_summoner(http::HttpClient& client, const Endpoint& endpoint) {
    auto body = co_await current_summoner_body(client, endpoint);
    if (!body) co_return std::nullopt;
    co_return read_summoner(*body);
}

Task<std::optional<LcuSummonerIds>> fetch_current_summoner_ids(http::HttpClient& client, const Endpoint& endpoint) {
    auto body = co_await current_summoner_body(client, endpoint);
    if (!body) co_return std::nullopt;
    co_return read_summoner_ids(*body);
}

}  // namespace tavrix::lcu
