#pragma once
// account-v1: the Riot ID of a puuid.
#include <optional>
#include <string>
#include <string_view>

#include "json/error.hpp"
#include "json/record.hpp"
#include "json/result.hpp"
#include "riot_api/errors.hpp"
#include "riot_api/platform.hpp"
#include "runtime/runtime.hpp"

namespace tavrix::riot {

class RiotClient;

struct AccountDto {
    std::string puuid;
    std::optional<std::string> gameName;
    std::optional<std::string> tagLine;
    friend bool operator==(const AccountDto&, const AccountDto&) = default;
    TAVRIX_JSON_RECORD(AccountDto)
};

Result<AccountDto, json::Error> read_account(std::string_view text);
std::string write_account(const AccountDto& account);

// "/riot/account/v1/accounts/by-riot-id/{gameName}/{tagLine}" on the regional host, uncached.
Task<ApiResult<AccountDto>> fetch_account_by_riot_id(RiotClient& client, RegionalRoute route, std::string game_name,
                                                     std::string tag_line);
// "/riot/account/v1/accounts/by-puuid/{puuid}" on the regional host, uncached.
Task<ApiResult<AccountDto>> fetch_account_by_puuid(RiotClient& client, RegionalRoute route, std::string puuid);

}  // namespace tavrix::riot
