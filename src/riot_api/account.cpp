#include "riot_api/account.hpp"

#include "riot_api/client.hpp"

namespace tavrix::riot {

TAVRIX_JSON_DEFINE(AccountDto, "AccountDto",
    json::required<&AccountDto::puuid>("puuid"),
    json::member<&AccountDto::gameName>("gameName"),
    json::member<&AccountDto::tagLine>("tagLine"))

Result<AccountDto, json::Error> read_account(std::string_view text) { return json::from_text<AccountDto>(text); }

std::string write_account(const AccountDto& account) { return json::to_compact(account); }

Task<ApiResult<AccountDto>> fetch_account_by_riot_id(RiotClient& client, RegionalRoute route, std::string game_name,
                                                     std::string tag_line) {
    std::string path = "/riot/account/v1/accounts/by-riot-id/" + encode_path_segment(game_name) + "/" +
                       encode_path_segment(tag_line);
    co_return co_await client.get_regional_as<AccountDto>(route, std::move(path), read_account);
}

Task<ApiResult<AccountDto>> fetch_account_by_puuid(RiotClient& client, RegionalRoute route, std::string puuid) {
    std::string path = "/riot/account/v1/accounts/by-puuid/" + encode_path_segment(puuid);
    co_return co_await client.get_regional_as<AccountDto>(route, std::move(path), read_account);
}

}  // namespace tavrix::riot
