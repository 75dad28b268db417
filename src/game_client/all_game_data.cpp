/*
 * Fetches the running game's data document over HTTP and reads it into records. The tables tie
 * each record's fields to JSON keys; the fetch sends the request, checks the answer and hands the
 * body to the reader. Every failure it checks for ends as none, so a caller can't tell an
 * unreachable client from a malformed document.
 */
#include "game_client/all_game_data.hpp"

#include "http/client.hpp"

namespace tavrix::game_client {

// The field's own name is turned into the JSON key, so renaming a field also changes the key that
// is read: MEMBER(ActivePlayer, summonerName) binds to "summonerName".
#define MEMBER(T, m) json::member<&T::m>(#m)
#define REQUIRED(T, m) json::required<&T::m>(#m)

TAVRIX_JSON_DEFINE_OBJECT(ActivePlayer, "ActivePlayer",
    MEMBER(ActivePlayer, summonerName))

TAVRIX_JSON_DEFINE_OBJECT(GameClientSpell, "GameClientSpell",
    MEMBER(GameClientSpell, displayName),
    MEMBER(GameClientSpell, rawDisplayName))

TAVRIX_JSON_DEFINE_OBJECT(GameClientSummonerSpells, "GameClientSummonerSpells",
    REQUIRED(GameClientSummonerSpells, summonerSpellOne),
    REQUIRED(GameClientSummonerSpells, summonerSpellTwo))

TAVRIX_JSON_DEFINE_OBJECT(GameClientRune, "GameClientRune",
    MEMBER(GameClientRune, id),
    MEMBER(GameClientRune, displayName))

TAVRIX_JSON_DEFINE_OBJECT(GameClientStatRune, "GameClientStatRune",
    MEMBER(GameClientStatRune, id))

TAVRIX_JSON_DEFINE_OBJECT(GameClientRunes, "GameClientRunes",
    MEMBER(GameClientRunes, keystone),
    MEMBER(GameClientRunes, primaryRuneTree),
    MEMBER(GameClientRunes, secondaryRuneTree),
    MEMBER(GameClientRunes, generalRunes),
    MEMBER(GameClientRunes, statRunes))

TAVRIX_JSON_DEFINE_OBJECT(GameClientPlayer, "GameClientPlayer",
    REQUIRED(GameClientPlayer, championName),
    REQUIRED(GameClientPlayer, isBot),
    MEMBER(GameClientPlayer, summonerName),
    REQUIRED(GameClientPlayer, summonerSpells),
    REQUIRED(GameClientPlayer, team),
    MEMBER(GameClientPlayer, rawChampionName),
    MEMBER(GameClientPlayer, runes),
    json::text_if_string<&GameClientPlayer::riotId>("riotId"))

TAVRIX_JSON_DEFINE_OBJECT(GameClientGameData, "GameClientGameData",
    REQUIRED(GameClientGameData, gameMode),
    REQUIRED(GameClientGameData, gameTime),
    REQUIRED(GameClientGameData, mapNumber))

TAVRIX_JSON_DEFINE_OBJECT(AllGameData, "AllGameData",
    MEMBER(AllGameData, activePlayer),
    REQUIRED(AllGameData, allPlayers),
    REQUIRED(AllGameData, gameData))

#undef MEMBER
#undef REQUIRED

Result<AllGameData, json::Error> read_all_game_data(std::string_view text) {
    // This limit is for the memory the read may use, apart from the limit on body bytes set on the
    // request.
    return json::from_text<AllGameData>(text, kMaxReadBytes);
}

http::Request all_game_data_request() {
    auto request = http::Request::get(std::string(kAllGameDataUrl));
    request.max_body_bytes = kMaxDocumentBytes;
    return request;
}

// The coroutine holds only a reference to the client, which must stay alive until the task has
// finished.
Task<std::optional<AllGameData>> fetch_all_game_data(http::HttpClient& client) {
    auto res = co_await client.send(all_game_data_request());
    // The result is tested before it is dereferenced. A 200 whose body_error is set is refused
    // too, since a good status doesn't mean the body arrived whole. A 204 passes this line, but
    // its empty body then fails as JSON.
    if (!res || res->status < 200 || res->status > 299 || res->body_error) co_return std::nullopt;
    // The bytes as sent: a body that is not UTF-8 is not a document.
    auto game = read_all_game_data(res->body);
    if (!game) co_return std::nullopt;
    co_return std::move(*game);
}

}  // namespace tavrix::game_client
