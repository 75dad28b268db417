// The League client's password and the Riot API key never leave the program: a League client that quotes its
// password, its Basic credential and the Authorization header in every refused answer and in its events, and a Riot
// server that quotes the key, driven through tavrix-cli with every log event on. No answer, event or log line holds
// either secret in any form.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/base64.hpp"
#include "commands_fixture.hpp"
#include "support/fake_league_client.hpp"
#include "support/league_process.hpp"

#include <stdlib.h>

namespace tavrix::test {
namespace {

using namespace std::chrono_literals;

const std::string kPassword = "tP-?o/Rx_7Yq";  // its credential holds a '/' and padding
const std::string kRiotKey = "RGAPI-00000000-0000-0000-0000-000000000000";
const std::string kAmericas = "americas.api.riotgames.com";
const std::string kEurope = "europe.api.riotgames.com";

// Every JSON escape of an ASCII character undone, again and again, so that a secret quoted inside a quoted text
// shows as itself.
std::string unescaped(std::string text) {
    for (;;) {
        std::string out;
        out.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\\' && i + 1 < text.size()) {
                const char e = text[i + 1];
                if (e == 'u' && i + 6 <= text.size()) {
                    const std::string hex = text.substr(i + 2, 4);
                    if (hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
                        const long code = std::stol(hex, nullptr, 16);
                        if (code < 0x80) {
                            out.push_back(static_cast<char>(code));
                            i += 5;
                            continue;
                        }
                    }
                }
                if (e == '/' || e == '"' || e == '\\') {
                    out.push_back(e);
                    ++i;
                    continue;
                }
            }
            out.push_back(text[i]);
        }
        if (out == text) return out;
        text = std::move(out);
    }
}

class LcuSecretsCli : public RiotCommandsTest {
protected:
    void SetUp() override {
        extra_args = {"--client-tag", tag};
        RiotCommandsTest::SetUp();
        ::setenv("TAVRIX_LOG", "trace", 1);  // every event of every module
        restart();
        ::unsetenv("TAVRIX_LOG");
    }

    // Every form of a secret that must not show: the password, the credential with and without padding.
    std::vector<std::string> secrets() const {
        std::string credential = base::base64_encode("riot:" + kPassword);
        std::string unpadded = credential;
        while (unpadded.back() == '=') unpadded.pop_back();
        return {kPassword, credential, unpadded, kRiotKey};
    }
    // The secrets a text holds in any form.
    std::vector<std::string> leaked(const std::string& text) const {
        std::vector<std::string> out;
        const std::string plain = unescaped(text);
        for (const auto& s : secrets())
            if (plain.find(s) != std::string::npos) out.push_back(s);
        return out;
    }

    std::string tag = unique_client_tag();
    FakeLeagueClient lcu{kPassword};
    ClientInstall install;
    std::unique_ptr<LeagueProcess> client;
};

TEST_F(LcuSecretsCli, NoAnswerEventOrLogLineHoldsASecret) {
    const std::string credential = base::base64_encode("riot:" + kPassword);
    lcu.quote_secrets_in_errors(true);
    // The quotes are really there: the fake's refusals hold every form.
    EXPECT_EQ(leaked(lcu.secrets_quote("Basic " + credential)).size(), 3u);

    // 2xx documents handed on as they came, and events, that hold the secrets as texts and as keys.
    const std::string quoted = R"("pw )" + kPassword + R"( \"Basic )" + credential + R"(\"","tP\u002d?o\/Rx_7Yq":1)";
    lcu.route("GET", "/lol-summoner/v1/current-summoner",
              {Reply::json(R"({"puuid":"CLIENT","accountId":2345,"summonerId":42,"gameName":"Me","tagLine":"EUW"})")});
    lcu.route("GET", "/lol-end-of-game/v1/eog-stats-block", {Reply::json(R"({"gameId":7,"note":)" + quoted + "}")});
    lcu.route("GET", "/lol-perks/v1/pages",
              {Reply::json(R"([{"id":5,"name":"old","primaryStyleId":1,"subStyleId":2,"selectedPerkIds":[]}])")});
    lcu.route("DELETE", "/lol-perks/v1/pages/5", {Reply::status(500)});
    lcu.route("POST", "/lol-perks/v1/pages", {Reply::status(400)});
    lcu.route("GET", "/lol-item-sets/v1/item-sets/42/sets", {Reply::json(R"({"itemSets":[]})")});
    lcu.route("PUT", "/lol-item-sets/v1/item-sets/42/sets", {Reply::status(500)});
    lcu.route("GET", "/lol-match-history/v1/products/lol/RIOT/matches",
              {Reply::json("{\"" + kPassword + "\":1,\"Basic " + credential + "\":2}")});
    lcu.route("GET", "/lol-gameflow/v1/gameflow-phase", {Reply::json(R"("InProgress")")});
    const std::string champ = "OnJsonApiEvent_lol-champ-select_v1_session";
    const std::string phase = "OnJsonApiEvent_lol-gameflow_v1_gameflow-phase";
    const std::string eog = "OnJsonApiEvent_lol-end-of-game_v1_eog-stats-block";
    lcu.ws_script({
        WsFrame::text(R"([8,")" + champ + R"(",{"data":{"note":)" + quoted + R"(},"uri":"/s"}])"),
        WsFrame::text(R"([8,")" + phase + R"(",{"data":"tP\u002D?o/Rx_7Yq"}])"),
        WsFrame::text(R"([8,")" + eog + R"(",{"data":{"auth":"Authorization: Basic )" + credential + R"("}}])"),
    });
    // The Riot server quotes the key in its refusals and answers a text where a record belongs.
    server.route(kEurope, "/riot/account/v1/accounts/by-puuid/RIOT", {Reply::json("\"" + kRiotKey + "\"")});
    server.route(kAmericas, "/riot/account/v1/accounts/by-riot-id/A/B",
                 {Reply::json(R"({"status":{"message":"bad key )" + kRiotKey + R"(","status_code":403}})", 403)});
    server.route(kAmericas, "/riot/account/v1/accounts/by-riot-id/C/D", {Reply::json("\"" + kRiotKey + "\"")});
    server.route("euw1.api.riotgames.com", "/lol/spectator/v5/active-games/by-summoner/RIOT",
                 {Reply::json("\"" + kRiotKey + "\"")});

    install.write_lockfile(lcu.port(), lcu.password());
    client = std::make_unique<LeagueProcess>(LeagueProcessOptions{
        .args = {"--install-directory=" + install.posix_path(), "--region=EUW1"}, .tag = tag});
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    const auto logged = [&](const std::string& what) { return cli->log().find(what) != std::string::npos; };
    while (!(logged("event lcu-summoner-detected") && logged("event lcu-end-of-game")) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(logged("event lcu-summoner-detected") && logged("event lcu-end-of-game")) << cli->log();

    const std::vector<std::pair<std::string, std::string>> calls = {
        {"get_champ_select_session", "{}"},
        {"get_current_queue_id", "{}"},
        {"get_rune_pages", "{}"},
        {"import_rune_page", R"({"page":{"name":"n","primaryStyleId":1,"subStyleId":2,"selectedPerkIds":[]}})"},
        {"import_item_set", R"({"itemSet":{"title":"T","type":"custom","map":"any","mode":"any","blocks":[]}})"},
        {"get_lcu_match_history", R"({"puuid":"RIOT","count":5})"},
        {"get_lcu_match_detail", R"({"gameId":77,"puuid":"RIOT"})"},
        {"get_end_of_game_stats", "{}"},
        {"get_lcu_summoner", "{}"},
        {"get_live_game", R"({"puuid":"RIOT","platform":"EUW1"})"},  // the spectator answers a text
        {"lookup_player", R"({"gameName":"A","tagLine":"B","platform":"NA1"})"},
        {"lookup_player", R"({"gameName":"C","tagLine":"D","platform":"NA1"})"},
    };
    std::vector<std::string> answers;
    for (const auto& [cmd, args] : calls) {
        const CommandAnswer a = call(cmd, args);
        const std::string text = a.ok ? a.value : a.error;
        EXPECT_TRUE(leaked(text).empty()) << cmd << ": " << text;
        answers.push_back(text);
    }
    // The refusals reached the answers, masked.
    for (std::size_t i : {3u, 4u, 5u, 6u, 7u, 9u, 11u})
        EXPECT_NE(answers[i].find("[redacted]"), std::string::npos) << calls[i].first << ": " << answers[i];

    const std::string log = cli->log();
    std::size_t start = 0, lines = 0;
    while (start < log.size()) {
        std::size_t nl = log.find('\n', start);
        if (nl == std::string::npos) nl = log.size();
        const std::string line = log.substr(start, nl - start);
        EXPECT_TRUE(leaked(line).empty()) << line;
        start = nl + 1;
        ++lines;
    }
    EXPECT_GT(lines, 20u);
    EXPECT_NE(log.find("event lcu-gameflow-phase \"[redacted]\""), std::string::npos) << log;
    EXPECT_NE(log.find("Failed to import rune page body="), std::string::npos) << log;
    EXPECT_NE(log.find("Failed to import item set body="), std::string::npos) << log;
}

}  // namespace
}  // namespace tavrix::test
