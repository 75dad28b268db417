#pragma once
// The Riot web API hosts that tests route to their fake server.
#include <string>

namespace tavrix::test {

inline const std::string kEuw = "euw1.api.riotgames.com";
inline const std::string kKr = "kr.api.riotgames.com";
inline const std::string kEurope = "europe.api.riotgames.com";
inline const std::string kAsia = "asia.api.riotgames.com";
inline const std::string kAmericas = "americas.api.riotgames.com";

}  // namespace tavrix::test
