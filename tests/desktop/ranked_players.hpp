#pragma once
// The ranked entries that the fake Riot side keeps for the players of a made-up game (game_documents.hpp): Faker
// Challenger solo, FlexOnly Silver flex only, Unranked none, every other player Platinum solo. Header only.
#include <string>

namespace tavrix::test {

inline std::string ranked_entries(const std::string& name) {
    if (name == "Faker")
        return R"([{"queueType":"RANKED_SOLO_5x5","tier":"CHALLENGER","rank":"I","leaguePoints":1200,"wins":300,"losses":200}])";
    if (name == "FlexOnly")
        return R"([{"queueType":"RANKED_FLEX_SR","tier":"SILVER","rank":"IV","leaguePoints":5,"wins":1,"losses":1}])";
    if (name == "Unranked") return "[]";
    return R"([{"queueType":"RANKED_SOLO_5x5","tier":"PLATINUM","rank":"III","leaguePoints":5,"wins":1,"losses":1}])";
}

}  // namespace tavrix::test
