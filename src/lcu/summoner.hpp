#pragma once
// The logged-in player as the League client knows it: its Riot ID (LcuSummoner), its identifiers (puuid and
// account id), and DetectedSummoner, the record handed to the pages ("lcu-summoner-detected", get_lcu_summoner).
//
//   auto s = co_await lcu::fetch_current_summoner(*state.local_client, endpoint);   // none on any failure
//   auto ids = co_await lcu::fetch_current_summoner_ids(*state.local_client, endpoint);
#include <optional>
#include <string>
#include <string_view>

#include "json/record.hpp"
#include "lcu/request.hpp"

namespace tavrix::lcu {

// The part of "/lol-summoner/v1/current-summoner" that names the player. A key given twice, another type than
// text or null for either key, or anything after the object fails the read.
struct LcuSummoner {
    std::optional<std::string> gameName;
    std::optional<std::string> tagLine;
    friend bool operator==(const LcuSummoner&, const LcuSummoner&) = default;
    TAVRIX_JSON_RECORD(LcuSummoner)
};

// The identifiers of the logged-in player: the puuid when "puuid" holds a text, the account id when "accountId"
// holds a non-negative integer (as its decimal digits).
struct LcuSummonerIds {
    std::optional<std::string> puuid;
    std::optional<std::string> account_id;
    friend bool operator==(const LcuSummonerIds&, const LcuSummonerIds&) = default;
};

// The logged-in player for the pages: written as {"gameName","tagLine","platform"}, always texts.
struct DetectedSummoner {
    std::string gameName;
    std::string tagLine;
    std::string platform;
    friend bool operator==(const DetectedSummoner&, const DetectedSummoner&) = default;
    TAVRIX_JSON_RECORD(DetectedSummoner)
};

inline constexpr std::string_view kCurrentSummonerPath = "/lol-summoner/v1/current-summoner";

// Reads a current-summoner body (straight from the text).
std::optional<LcuSummoner> read_summoner(std::string_view body);
// Reads the identifiers from a current-summoner body; none when it is not JSON.
std::optional<LcuSummonerIds> read_summoner_ids(std::string_view body);
// The compact JSON object of the pages.
std::string write_detected_summoner(const DetectedSummoner& summoner);

// GET the current summoner. None when it cannot be sent, the status is outside 200-299 (the body is then not
// read), the body cannot be read or does not read as LcuSummoner. Logs nothing.
Task<std::optional<LcuSummoner>> fetch_current_summoner(http::HttpClient& client, const Endpoint& endpoint);
// The same request; none on the same failures and when the body is not JSON, else the pair (either may be none).
Task<std::optional<LcuSummonerIds>> fetch_current_summoner_ids(http::HttpClient& client, const Endpoint& endpoint);

}  // namespace tavrix::lcu
