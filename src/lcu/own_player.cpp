/*
 * Finds out who is logged in to the local League client and whether a requested puuid means that
 * same player. copy_client_access supplies the endpoint and region, fetch_own_player reads the
 * identity, and is_logged_in_player compares it with the request. The comparison goes by puuid
 * first and by Riot ID second, as the two puuids can differ for one player.
 */
#include "lcu/own_player.hpp"

#include "base/ascii.hpp"
#include "json/document.hpp"
#include "riot_api/account.hpp"
#include "riot_api/client.hpp"
#include "state/state.hpp"

namespace tavrix::lcu {

namespace {

std::optional<std::string> text_member(const json::Document& doc, const char* key) {
    auto it = doc.find(key);
    if (it == doc.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

std::optional<OwnPlayer> read_own_player(std::string_view body) {
    auto ids = read_summoner_ids(body);
    if (!ids) return std::nullopt;
    OwnPlayer own;
    own.ids = std::move(*ids);
    // Parsed a second time because read_summoner_ids returns only the identifiers; its own
    // document is already gone, so this pass can use the full bound again.
    auto doc = json::parse(body, kMaxReadBytes);
    if (doc && doc->is_object()) {
        own.game_name = text_member(*doc, "gameName");
        own.tag_line = text_member(*doc, "tagLine");
    }
    return own;
}

Task<std::optional<OwnPlayer>> fetch_own_player(http::HttpClient& client, const Endpoint& endpoint) {
    auto res = co_await send(client, endpoint, http::Method::Get, kCurrentSummonerPath);
    if (!res || !is_success(res->status)) co_return std::nullopt;
    auto text = take_text(*res);
    if (!text) co_return std::nullopt;
    co_return read_own_player(*text);
}

Task<std::optional<ClientAccess>> copy_client_access(state::AppState& state) {
    std::optional<ClientAccess> out;
    {
        auto conn = co_await state.lcu_connection.read();
        if (conn->port && conn->password) out = ClientAccess{Endpoint{*conn->port, *conn->password}, conn->region};
    }
    co_return out;
}

riot::RegionalRoute account_route(const std::optional<std::string>& region) {
    if (region) {
        // A region text that parse_platform does not know ends at the same default as an absent
        // one.
        if (auto p = riot::parse_platform(*region)) return riot::regional_route(*p);
    }
    return riot::RegionalRoute::AMERICAS;
}

bool same_riot_id(std::string_view game_a, std::string_view tag_a, std::string_view game_b, std::string_view tag_b) {
    return base::ascii_iequals(game_a, game_b) && base::ascii_iequals(tag_a, tag_b);
}

Task<bool> is_logged_in_player(riot::RiotClient& client, const std::optional<std::string>& region,
                               const OwnPlayer& own, const std::string& requested_puuid) {
    // Equal puuids settle the question without an account request.
    if (own.ids.puuid && *own.ids.puuid == requested_puuid) co_return true;
    // With either half of the Riot ID absent there is nothing to compare, so the request is not
    // sent.
    if (!own.game_name || !own.tag_line) co_return false;
    auto account = co_await riot::fetch_account_by_puuid(client, account_route(region), requested_puuid);
    if (!account || !account->gameName || !account->tagLine) co_return false;
    co_return same_riot_id(*own.game_name, *own.tag_line, *account->gameName, *account->tagLine);
}

}  // namespace tavrix::lcu
