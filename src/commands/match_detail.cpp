/*
 * Builds match answers as JSON text: a match with scores, version and champion names, or a
 * timeline alone. For a Riot match the command gets a record together with its compact text,
 * scores the record, drops it and puts the text into the answer as it stands. A League client game
 * comes as a record alone, so its champion names are filled in and the JSON writer writes it out.
 * The response writers differ in how they take the match and share the code for the members after
 * it.
 */
#include "commands/match_detail.hpp"

#include "commands/kept_text.hpp"
#include "ddragon/service.hpp"
#include "json/writer.hpp"
#include "lcu/conversion.hpp"
#include "riot_api/client.hpp"
#include "riot_api/platform.hpp"

namespace tavrix::commands {

std::string write_match_detail_response(const MatchDetailResponse& response) {
    return write_match_detail_response(response.matchData, response.performanceScores, response.ddragonVersion,
                                       response.championNames);
}

namespace {

// The members after "matchData": the scores, the version and the champion names.
void write_detail_rest(json::Writer& w, const std::vector<scoring::PerformanceScore>& scores,
                       std::string_view ddragon_version, const ChampionMap& champions) {
    w.key("performanceScores");
    w.value(scores);
    w.key("ddragonVersion");
    w.string(ddragon_version);
    w.key("championNames");
    w.begin_object();
    for (const auto& [key, id] : champions) {
        w.key(std::to_string(key));
        w.string(id);
    }
    w.end_object();
    // Closes the outer object that the caller opened, so a caller takes the text right after this
    // call and adds no member of its own.
    w.end_object();
}

}  // namespace

std::string write_match_detail_response(const riot::MatchDto& match,
                                        const std::vector<scoring::PerformanceScore>& scores,
                                        std::string_view ddragon_version, const ChampionMap& champions) {
    json::Writer w(json::Writer::Style::Compact);
    w.begin_object();
    w.key("matchData");
    w.value(match);
    write_detail_rest(w, scores, ddragon_version, champions);
    return w.take();
}

namespace {

// The compact text's size of a score: its texts measured, the rest written without them.
std::size_t written_size(const scoring::PerformanceScore& score) {
    // Holds the fields other than the three texts. A field added to PerformanceScore has to be
    // copied here too, or its default value is measured instead.
    scoring::PerformanceScore rest;
    rest.teamId = score.teamId;
    rest.kills = score.kills;
    rest.deaths = score.deaths;
    rest.assists = score.assists;
    rest.totalDamage = score.totalDamage;
    rest.cs = score.cs;
    rest.visionScore = score.visionScore;
    rest.goldEarned = score.goldEarned;
    rest.win = score.win;
    rest.performanceScore = score.performanceScore;
    rest.isMvp = score.isMvp;
    rest.isSvp = score.isSvp;
    // The empty texts in rest already count their quotes, so only the escaped content is added:
    // a"b has 3 characters and adds 4.
    return json::to_compact(rest).size() + json::escaped_content_size(score.puuid) +
           json::escaped_content_size(score.championName) + json::escaped_content_size(score.summonerName);
}

// The answer in a buffer made once at its size (the match, each score and the small rest measured first); a match
// text held only here goes once it is written, before the scores are.
std::string write_detail(std::string_view match_json, riot::KeptText* owned,
                         const std::vector<scoring::PerformanceScore>& scores, std::string_view ddragon_version,
                         const ChampionMap& champions) {
    std::size_t size = match_json.size() + 96 + 6 * ddragon_version.size();
    // The extra one is the comma between scores.
    for (const auto& score : scores) size += written_size(score) + 1;
    // An upper estimate that spares measuring each name: "157":"Yasuo", takes 14 characters and is
    // counted as 24 + 30 = 54.
    for (const auto& [key, id] : champions) size += 24 + 6 * id.size();
    json::Writer w(json::Writer::Style::Compact);
    w.reserve(size);
    w.begin_object();
    w.key("matchData");
    // Copied in without parsing, so match_json must already be one complete JSON value.
    w.raw(match_json);
    // If this was the last hold on the text, match_json now points at freed memory and must not be
    // read again. Its size was taken above for that reason.
    if (owned) owned->reset();
    write_detail_rest(w, scores, ddragon_version, champions);
    return w.take();
}

}  // namespace

std::string write_match_detail_response(std::string_view match_json,
                                        const std::vector<scoring::PerformanceScore>& scores,
                                        std::string_view ddragon_version, const ChampionMap& champions) {
    // Null because the caller keeps the text; nothing is released while the answer is written.
    return write_detail(match_json, nullptr, scores, ddragon_version, champions);
}

std::string write_match_detail_response(riot::KeptText match_json,
                                        const std::vector<scoring::PerformanceScore>& scores,
                                        std::string_view ddragon_version, const ChampionMap& champions) {
    // The view borrows from the parameter, which must not be null. The parameter's address goes
    // along so that write_detail can release the text midway.
    const std::string_view text = *match_json;
    return write_detail(text, &match_json, scores, ddragon_version, champions);
}

void fill_champion_names(riot::MatchDto& match, const ChampionMap& champions) {
    for (auto& p : match.info.participants) {
        // A name already present is kept and id 0 is taken as no champion. An id that the map does
        // not know leaves the name unset.
        if (p.championName || p.championId == 0) continue;
        if (auto it = champions.find(p.championId); it != champions.end()) p.championName = it->second;
    }
}

Task<riot::ApiResult<dispatch::RawJson>> get_match_detail(state::AppState& state,
                                                          rt::Runtime& runtime, std::string matchId,
                                                          std::string platform) {
    auto p = riot::parse_platform(platform);
    if (!p) co_return Err{std::move(p.error())};
    riot::RiotClient& client = *state.riot_client;
    auto match = co_await riot::fetch_kept_match(client, riot::regional_route(*p), std::move(matchId));
    if (!match) co_return Err{std::move(match.error())};
    auto version = co_await state.ddragon_cache->get_latest_version(client);
    if (!version) co_return Err{std::move(version.error())};
    auto champions = co_await state.ddragon_cache->get_champion_map(client);
    if (!champions) co_return Err{std::move(champions.error())};
    // Needs the record, so it has to run before drop_kept empties it.
    const auto scores = scoring::compute_performance_scores(match->value);
    // The answer takes the match as the cache keeps it, so the record goes before the answer is made, and the
    // many small blocks it held go back to the system (on the blocking pool, while the answer is made) rather than
    // wait beside the answer's one large block.
    riot::KeptText text = match->text;
    drop_kept(runtime, *match);
    // Moving the hold picks the overload that releases the text once it is copied, before the
    // scores are written.
    co_return dispatch::RawJson{write_match_detail_response(std::move(text), scores, *version, *champions)};
}

Task<riot::ApiResult<dispatch::RawJson>> get_lcu_match_detail(state::AppState& state, std::int64_t gameId,
                                                              std::string puuid) {
    auto match = co_await lcu::fetch_lcu_game(state, gameId, std::move(puuid));
    if (!match) co_return Err{riot::ApiError::internal(std::move(match.error()))};
    riot::RiotClient& client = *state.riot_client;
    std::string version;
    // Unlike in get_match_detail, a failure here or in the champion lookup is tolerated: the
    // answer then has an empty version or no champion names, but still shows the game.
    if (auto v = co_await state.ddragon_cache->get_latest_version(client)) version = std::move(*v);
    ChampionMap champions;
    if (auto c = co_await state.ddragon_cache->get_champion_map(client)) champions = std::move(*c);
    // Done before scoring and writing, so that both work on the completed names.
    fill_champion_names(*match, champions);
    const auto scores = scoring::compute_performance_scores(*match);
    co_return dispatch::RawJson{write_match_detail_response(*match, scores, version, champions)};
}

Task<riot::ApiResult<dispatch::RawJson>> get_match_timeline(state::AppState& state, std::string matchId,
                                                            std::string platform) {
    auto p = riot::parse_platform(platform);
    if (!p) co_return Err{std::move(p.error())};
    auto text = co_await riot::fetch_match_timeline_text(*state.riot_client, riot::regional_route(*p),
                                                         std::move(matchId));
    if (!text) co_return Err{std::move(text.error())};
    // Copies the characters, as the text may have other holders while the answer needs a string of
    // its own.
    co_return dispatch::RawJson{std::string(**text)};
}

}  // namespace tavrix::commands
