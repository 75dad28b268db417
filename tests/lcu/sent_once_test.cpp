// What reaches the League client from the program's local client: each request once, even when a kept-alive
// connection closes after taking it; only the headers of the request rule; answers within the body bound.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "commands/advanced_analytics.hpp"
#include "commands/champ_select.hpp"
#include "base/base64.hpp"
#include "base/ascii.hpp"
#include "http/client.hpp"
#include "json/document.hpp"
#include "lcu/request.hpp"
#include "lcu/summoner.hpp"
#include "support/fake_server.hpp"
#include "support/lcu_fixture.hpp"

namespace tavrix::lcu_sent_once {
namespace {

using test::Reply;

// Runs the League-client commands against the fake client of the fixture and compares each
// outcome, flattened to a string, with the requests the fake recorded in order. The fixture lays
// out one default route per path; a test replaces a route or makes the fake close connections,
// then runs a command through the helpers. A case on connection reuse takes a new local client
// first, so that its first request opens a connection and the next one travels on it kept alive.
// The record is cleared after that set-up and before the command, because the call lists are
// compared whole.
const std::string kResent = "HTTP request failed: " + std::string(http::kResentRefused);

// Page 5 is the current one and page 7 is not, so an import with this answer deletes 7 and then
// posts the new page. The name "seven" later tells the restored page from the new one.
const char* kPages =
    R"([{"id":5,"name":"current","primaryStyleId":8000,"subStyleId":8100,"selectedPerkIds":[],"current":true},)"
    R"({"id":7,"name":"seven","primaryStyleId":8200,"subStyleId":8300,"selectedPerkIds":[8214],"current":false}])";
// With no page besides the current one there is nothing to delete: the import goes from the GET
// straight to the POST, and a failed POST has nothing to restore.
const char* kOnlyCurrent =
    R"([{"id":5,"name":"current","primaryStyleId":8000,"subStyleId":8100,"selectedPerkIds":[],"current":true}])";

// The page that the import tests post. A route below looks for the name "Tavrix: Ahri" in the body
// to tell this POST from the restore of the deleted page, so the two texts must change together.
lcu::LcuPerkPage new_page() {
    lcu::LcuPerkPage p;
    p.name = "Tavrix: Ahri";
    p.primaryStyleId = 3;
    p.subStyleId = 4;
    p.selectedPerkIds = {1, 2};
    return p;
}

lcu::LcuItemSet item_set() {
    lcu::LcuItemSet s;
    s.title = "T";
    s.type = "custom";
    s.map = "SR";
    s.mode = "CLASSIC";
    s.blocks = {lcu::LcuItemSetBlock{"Core", {lcu::LcuItemSetItem{"3089", 1}}}};
    return s;
}

class LcuSentOnceTest : public test::LcuFixture {
protected:
    LcuSentOnceTest() { default_routes(); }
    void default_routes() {
        // Clearing first drops the routes a case laid over these, with whatever was left of their
        // reply lists, so that no case sees the replies of the one before it.
        lcu.clear_routes();
        lcu.route("GET", "/lol-perks/v1/pages", {Reply::json(kPages)});
        lcu.route("DELETE", "/lol-perks/v1/pages/7", {Reply::status(204)});
        lcu.route("POST", "/lol-perks/v1/pages", {Reply::status(201)});
        // The summonerId 42 becomes the path segment of the two item-set routes below; a different
        // id here would send the import to paths that have no route.
        lcu.route("GET", "/lol-summoner/v1/current-summoner",
                  {Reply::json(R"({"summonerId":42,"gameName":"A","tagLine":"B","puuid":"P"})")});
        lcu.route("GET", "/lol-item-sets/v1/item-sets/42/sets", {Reply::json(R"({"itemSets":[]})")});
        lcu.route("PUT", "/lol-item-sets/v1/item-sets/42/sets", {Reply::status(201)});
        lcu.route("GET", "/lol-end-of-game/v1/eog-stats-block", {Reply::json(R"({"gameId":1})")});
        lcu.route("GET", "/lol-champ-select/v1/session", {Reply::json("{}")});
        lcu.route("GET", "/lol-gameflow/v1/session", {Reply::json(R"({"gameData":{"queue":{"id":420}}})")});
        // A path that no tested command asks for, there to give warm() an answered request.
        lcu.route("GET", "/warm", {Reply::json("{}")});
    }
    // A new local client as the program builds it, with no connection yet.
    void fresh_client() { state->local_client = http::HttpClient::create(state::local_client_options()).value(); }
    // One answered request, whose connection stays open for the next.
    void warm() { ASSERT_TRUE(run(lcu::send(*state->local_client, endpoint(), http::Method::Get, "/warm")).ok()); }
    lcu::Endpoint endpoint() const { return {lcu.port(), lcu.password()}; }
    std::string base64_of_credentials() const { return base::base64_encode("riot:" + lcu.password()); }
    // The recorded requests as "METHOD target", in the order of the fake's record and counted from
    // the last clear_requests().
    std::vector<std::string> calls() {
        std::vector<std::string> out;
        for (const auto& r : lcu.requests()) out.push_back(r.method + " " + r.target);
        return out;
    }

    // Success and failure both become a string, the pages as compact JSON or the error's text, so
    // one comparison covers the two outcomes.
    std::string rune_pages() {
        auto r = run(commands::get_rune_pages(*state));
        return r ? json::to_compact(*r) : r.error().to_string();
    }
    std::string import_page() {
        auto r = run(commands::import_rune_page(*state, new_page()));
        return r ? "ok" : r.error().to_string();
    }
    std::string import_items() {
        auto r = run(commands::import_item_set(*state, item_set()));
        return r ? "ok" : r.error().to_string();
    }
    std::string end_of_game() {
        auto r = run(commands::get_end_of_game_stats(*state));
        return r ? json::to_compact_text(*r) : r.error().to_string();
    }
};

// The peer takes every request after the first on a connection and closes it unanswered: that request arrives once
// and fails as not sent; the next request goes out on a new connection.
TEST_F(LcuSentOnceTest, EachRequestArrivesOnceWhenTheKeptAliveConnectionClosesUnanswered) {
    // When warm is set, calls begins with "GET /warm" to show the whole traffic of the connection;
    // the loop takes that entry off before comparing.
    struct Case {
        const char* name;
        bool warm;
        std::function<std::string()> run;
        std::string answer;
        std::vector<std::string> calls;
    };
    // A command that makes one request needs warm, or its request would be the first on the
    // connection and would be answered. The two imports make several requests, so their own first
    // GET warms the connection. For the item sets the summoner GET is answered, the second GET is
    // lost, and the PUT is not sent.
    const std::vector<Case> cases = {
        {"GET of the rune pages", true, [&] { return rune_pages(); }, kResent,
         {"GET /warm", "GET /lol-perks/v1/pages"}},
        {"GET of the current summoner", true,
         [&] { return run(lcu::fetch_current_summoner(*state->local_client, endpoint())) ? "some" : "none"; },
         "none", {"GET /warm", "GET /lol-summoner/v1/current-summoner"}},
        {"GET of the summoner's ids", true,
         [&] { return run(lcu::fetch_current_summoner_ids(*state->local_client, endpoint())) ? "some" : "none"; },
         "none", {"GET /warm", "GET /lol-summoner/v1/current-summoner"}},
        {"GET of the end-of-game block", true, [&] { return end_of_game(); }, kResent,
         {"GET /warm", "GET /lol-end-of-game/v1/eog-stats-block"}},
        {"GET of the champ-select session", true,
         [&] {
             auto r = run(commands::get_champ_select_session(*state));
             return r ? std::string("answered") : r.error().to_string();
         },
         kResent, {"GET /warm", "GET /lol-champ-select/v1/session"}},
        {"GET of the gameflow session", true,
         [&] {
             auto r = run(commands::get_current_queue_id(*state));
             return r ? std::to_string(*r) : r.error().to_string();
         },
         kResent, {"GET /warm", "GET /lol-gameflow/v1/session"}},
        // the DELETE's failure is disregarded and the POST goes out on a new connection
        {"DELETE of a rune page", false, [&] { return import_page(); }, "ok",
         {"GET /lol-perks/v1/pages", "DELETE /lol-perks/v1/pages/7", "POST /lol-perks/v1/pages"}},
        {"GET of the item sets", false, [&] { return import_items(); }, kResent,
         {"GET /lol-summoner/v1/current-summoner", "GET /lol-item-sets/v1/item-sets/42/sets"}},
    };
    lcu.drop_kept_alive(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A client left from the case before could still hold an open connection, and then the
        // count of requests on it would not start at one.
        fresh_client();
        if (c.warm) warm();
        // Cleared after the warm-up, so that the record holds the command's requests alone.
        lcu.clear_requests();
        const std::string answer = c.run();
        EXPECT_EQ(answer, c.answer);
        std::vector<std::string> want = c.calls;
        // For the rune pages, {"GET /warm", "GET /lol-perks/v1/pages"} becomes the second entry
        // alone, which is what the cleared record should hold.
        if (c.warm) want.erase(want.begin());
        EXPECT_EQ(calls(), want);
    }
}

// Writes refused on a kept-alive connection, one at a time: the write arrives once and the command answers as for a
// request that could not be sent.
TEST_F(LcuSentOnceTest, AWriteTakenByAClosingConnectionIsAnsweredAsNotSent) {
    // Here routes sets which write is dropped, on top of the defaults, and the commands warm the
    // connection themselves with their leading GET.
    struct Case {
        const char* name;
        std::function<void()> routes;
        std::function<std::string()> run;
        std::string answer;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"POST of the new page, nothing deleted",
         [&] {
             lcu.route("GET", "/lol-perks/v1/pages", {Reply::json(kOnlyCurrent)});
             // The reply after the dropped one is a success on purpose: a POST sent a second time
             // would be answered 201, and the case would see "ok" and two POSTs instead of the
             // error and one.
             lcu.route("POST", "/lol-perks/v1/pages", {Reply::dropped(), Reply::status(201)});
         },
         [&] { return import_page(); }, kResent, {"GET /lol-perks/v1/pages", "POST /lol-perks/v1/pages"}},
        {"POST of the new page after a delete: the deleted page is restored",
         [&] {
             // The reply depends on the body and not on the order. With a list of one drop and one
             // 201, a resent new page would take the 201 meant for the restore and the two could
             // not be told apart.
             lcu.route("POST", "/lol-perks/v1/pages", [](const test::RecordedRequest& r) {
                 return r.body.find("Tavrix: Ahri") != std::string::npos ? Reply::dropped() : Reply::status(201);
             });
         },
         [&] { return import_page(); }, kResent,
         {"GET /lol-perks/v1/pages", "DELETE /lol-perks/v1/pages/7", "POST /lol-perks/v1/pages",
          "POST /lol-perks/v1/pages"}},
        {"DELETE of the page to replace",
         [&] { lcu.route("DELETE", "/lol-perks/v1/pages/7", {Reply::dropped(), Reply::status(204)}); },
         [&] { return import_page(); }, "ok",
         {"GET /lol-perks/v1/pages", "DELETE /lol-perks/v1/pages/7", "POST /lol-perks/v1/pages"}},
        {"PUT of the item sets",
         [&] { lcu.route("PUT", "/lol-item-sets/v1/item-sets/42/sets", {Reply::dropped(), Reply::status(201)}); },
         [&] { return import_items(); }, kResent,
         {"GET /lol-summoner/v1/current-summoner", "GET /lol-item-sets/v1/item-sets/42/sets",
          "PUT /lol-item-sets/v1/item-sets/42/sets"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The leading GET of the command then opens the connection on which the write goes out.
        fresh_client();
        lcu.clear_requests();
        c.routes();  // over the defaults: the latest route wins
        EXPECT_EQ(c.run(), c.answer);
        EXPECT_EQ(calls(), c.calls);
        // the restore is the deleted page, sent once
        if (c.calls.size() == 4u) {
            // Four calls occur in the restore case alone. Its last POST must carry the name of
            // page 7, not that of the new page.
            EXPECT_NE(lcu.requests("POST").back().body.find(R"("name":"seven")"), std::string::npos);
        }
        default_routes();
    }
}

// Lower case because header names compare without case. As a set it ignores order, and a name sent
// twice counts once.
std::set<std::string> header_names(const test::RecordedRequest& r) {
    std::set<std::string> names;
    for (const auto& h : r.headers.all()) {
        names.insert(base::ascii_lower(h.name));
    }
    return names;
}

// The request rule's headers alone: the Basic authorization, and the JSON content type with a body.
TEST_F(LcuSentOnceTest, RequestsCarryOnlyTheRuleHeaders) {
    ASSERT_EQ(import_page(), "ok");
    ASSERT_EQ(import_items(), "ok");
    ASSERT_EQ(end_of_game(), R"({"gameId":1})");
    ASSERT_TRUE(run(lcu::fetch_current_summoner(*state->local_client, endpoint())).has_value());
    const auto seen = lcu.requests();
    // The import of the page makes three requests (GET, DELETE, POST), that of the items three
    // (GET, GET, PUT), and the two reads one each: 3 + 3 + 1 + 1 = 8. A different count would mean
    // that the loop below checks another set of requests than intended.
    ASSERT_EQ(seen.size(), 8u);
    for (const auto& r : seen) {
        SCOPED_TRACE(r.method + " " + r.target);
        const bool body = r.method == "POST" || r.method == "PUT";
        const std::set<std::string> want =
            body ? std::set<std::string>{"host", "authorization", "content-type", "content-length"}
                 : std::set<std::string>{"host", "authorization"};
        // Equality works both ways: an added header such as a user agent fails as much as a
        // missing authorization. The DELETE has no body and so must carry no content length.
        EXPECT_EQ(header_names(r), want);
        EXPECT_EQ(r.headers.get("Authorization"), "Basic " + base64_of_credentials());
        if (body) {
            EXPECT_EQ(r.headers.get("Content-Type"), "application/json");
        }
    }
}

// A proxy named in the environment never sees the League client's requests (nor, through them, its password).
TEST_F(LcuSentOnceTest, RequestsGoStraightToTheClientWhateverProxyTheEnvironmentNames) {
    test::FakeServer::Options plain;
    // Without TLS the proxy's address is a plain http one, and a client that used it would need no
    // certificate to reach it.
    plain.tls = false;
    test::FakeServer proxy(plain);
    const std::string proxy_url = proxy.base_url();
    const char* names[] = {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"};
    // Both spellings are set because programs differ in which they read. The no_proxy variables
    // are removed as well, since an entry for the loopback address would keep the proxy unused
    // whatever the client does.
    for (const char* name : names) ::setenv(name, proxy_url.c_str(), 1);
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");
    // Created after the variables are set, so a client that reads them at creation is caught as
    // well as one that reads them per request.
    fresh_client();
    const std::string pages = rune_pages();
    const bool summoner = run(lcu::fetch_current_summoner(*state->local_client, endpoint())).has_value();
    // The environment belongs to the whole process. It is restored before the checks, so later
    // tests do not run with a proxy that is gone.
    for (const char* name : names) ::unsetenv(name);
    EXPECT_EQ(proxy.request_count(), 0u);
    // Counts connections too, as one opened without a complete request would not show in the
    // request count.
    EXPECT_EQ(proxy.connections(), 0u);
    EXPECT_NE(pages.find(R"("name":"seven")"), std::string::npos) << pages;
    EXPECT_TRUE(summoner);
    EXPECT_EQ(calls(), (std::vector<std::string>{"GET /lol-perks/v1/pages", "GET /lol-summoner/v1/current-summoner"}));
}

// A JSON text of exactly n bytes.
std::string json_text_of(std::size_t n) { return "\"" + std::string(n - 2, 'a') + "\""; }

// An end-of-game block of about 1.3 MB: ten players with long stat tables, as a client of many seasons writes it.
std::string big_end_of_game_block() {
    std::string players;
    for (int p = 0; p < 10; ++p) {
        std::string stats;
        for (int k = 0; k < 7000; ++k) {
            if (k) stats += ',';
            // Both the key and the value depend on the player and the position: the last entry is
            // "STAT_6999_9" with 6999 * 37 + 9 = 258972, so a value read from the wrong place
            // shows.
            stats += "\"STAT_" + std::to_string(k) + "_" + std::to_string(p) + "\":" + std::to_string(k * 37 + p);
        }
        if (p) players += ',';
        players += R"({"summonerName":"player)" + std::to_string(p) + R"(","championId":)" + std::to_string(p + 1) +
                   R"(,"items":[1001,3089,3020],"stats":{)" + stats + "}}";
    }
    return R"({"gameId":77,"gameLength":1800,"teams":[{"teamId":100,"players":[)" + players + "]}]}";
}

TEST_F(LcuSentOnceTest, AnswersAreBoundedToEightMebibytes) {
    const std::size_t bound = 8u << 20;
    EXPECT_EQ(state->local_client->options().max_body_bytes, bound);
    const std::string over_error = "JSON parsing failed: answer larger than 8388608 bytes";

    // Two quotes and 8388606 letters make 8388608 bytes, the largest answer that is taken; one
    // letter more is refused below.
    const std::string exact = json_text_of(bound);
    lcu.route("GET", "/lol-end-of-game/v1/eog-stats-block", {Reply::json(exact)});
    EXPECT_EQ(end_of_game(), exact);
    lcu.route("GET", "/lol-end-of-game/v1/eog-stats-block", {Reply::json(json_text_of(bound + 1))});
    EXPECT_EQ(end_of_game(), over_error);

    const std::string block = big_end_of_game_block();
    ASSERT_GT(block.size(), 1'300'000u);
    lcu.route("GET", "/lol-end-of-game/v1/eog-stats-block", {Reply::json(block)});
    auto read = run(commands::get_end_of_game_stats(*state));
    ASSERT_TRUE(read.ok()) << read.error().to_string();
    EXPECT_EQ((*read)["teams"][0]["players"].size(), 10u);
    // The last stat of the last player, which is there only when the block was read to its end.
    EXPECT_EQ((*read)["teams"][0]["players"][9]["stats"]["STAT_6999_9"], 6999 * 37 + 9);

    // the other reads answer their own error for an answer past the bound
    const std::string pages_over = "[" + std::string(bound, ' ') + "]";
    lcu.route("GET", "/lol-perks/v1/pages", {Reply::json(pages_over)});
    EXPECT_EQ(rune_pages(), over_error);
    // Two brackets and bound - 2 blanks are exactly the bound, so the same read succeeds and gives
    // an empty array. The text above has two bytes more than the bound.
    lcu.route("GET", "/lol-perks/v1/pages", {Reply::json("[" + std::string(bound - 2, ' ') + "]")});
    EXPECT_EQ(rune_pages(), "[]");
    // The pad alone fills the bound, so the members around it push the answer past it. This read
    // has no error text to compare; it gives an empty optional.
    lcu.route("GET", "/lol-summoner/v1/current-summoner",
              {Reply::json(R"({"gameName":"A","tagLine":"B","pad":)" + json_text_of(bound) + "}")});
    EXPECT_FALSE(run(lcu::fetch_current_summoner(*state->local_client, endpoint())).has_value());
}

}  // namespace
}  // namespace tavrix::lcu_sent_once
