// The Data Dragon service: key parsing, the table walk, and the four slots against a fake Data Dragon (loopback
// HTTPS, test CA) reached through a real RiotClient.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ddragon/service.hpp"
#include "riot_api/client.hpp"
#include "support/fake_server.hpp"
#include "support/test_ca.hpp"
#include "tavrix/build_config.hpp"
#include "support/files.hpp"
#include "support/read_bound.hpp"

using namespace tavrix;
using test::Reply;

namespace {

// Taken from the same build constant that the service is built with, so the routes registered
// below follow a change of the base URL.
const std::string kHost = test::host_of_url(build::kDdragonBase);

std::string read_fixture(const std::string& name) {
    return test::read_file(std::filesystem::path(TAVRIX_FIXTURES_DIR) / name);
}

bool have_fixtures() { return std::filesystem::is_directory(TAVRIX_FIXTURES_DIR); }

// Throws when the text does not parse, so a slip in a table literal fails the test with the
// parser's message instead of walking a document that was never read.
json::Document doc(const std::string& text) {
    auto d = json::parse(text);
    if (!d) throw std::runtime_error(d.error().to_string());
    return std::move(*d);
}

// Each test gets a new fixture, so the service starts with nothing stored and the request count
// starts at zero. The tests rely on both when they compare exact counts and paths.
class DdragonTest : public ::testing::Test {
protected:
    DdragonTest() {
        clock->set_auto_advance(true);
        riot::RiotClientOptions o;
        o.clock = clock;
        // The client takes two things from the server's options: where to connect and which extra
        // CA to accept. Without the first, requests for kHost would go to the real host; without
        // the second, the TLS handshake with the test certificate would fail.
        auto http = server.client_options();
        o.connect_to = http.connect_to;
        o.extra_ca_file = http.extra_ca_file;
        o.timeout = std::chrono::seconds(2);
        auto c = riot::RiotClient::create("RGAPI-01234567-89ab-cdef-0123-456789abcdef", o);
        // A constructor cannot use the ASSERT macros, because they return from the function.
        // Throwing stops the test before a null client is used.
        if (!c.ok()) throw std::runtime_error(c.error().to_string());
        client = *c;
    }

    template <class T>
    T run(Task<T> task) {
        // Blocks the test's thread until the task has ended, so calls made through run() follow
        // one another strictly. A test that needs two calls under way at once uses spawn_future
        // instead.
        return runtime.block_on(std::move(task));
    }
    // Repeated targets stay in the list, so comparing it with an expected list checks which
    // documents were asked for, how often and in what order.
    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        for (const auto& r : server.requests()) out.push_back(r.target);
        return out;
    }
    // A list with one reply goes on answering later requests with that same reply. A further call
    // of this method makes the new body the answer, which tests use to publish another list
    // midway.
    void serve_versions(std::string body) { server.route(kHost, "/api/versions.json", {Reply::json(std::move(body))}); }

    // Members are destroyed in reverse order: the service and the client go before the server they
    // talk to, and the runtime that ran their tasks goes last. The client is filled in the
    // constructor's body, since it needs the options of a server that already exists.
    rt::Runtime runtime{2};
    std::shared_ptr<rt::ManualClock> clock = std::make_shared<rt::ManualClock>();
    test::FakeServer server;
    std::shared_ptr<riot::RiotClient> client;
    ddragon::DdragonService service;
};

}  // namespace

// A key is at most one sign followed by ASCII digits up to the end of the text, within the range
// of a signed 64-bit integer. Anything else gives no value: overflow is not clamped, and blanks or
// trailing characters are not skipped.
TEST(DdragonKeys, ParseKey) {
    struct Case {
        std::string text;
        std::optional<std::int64_t> value;
    };
    // Both limits are tried together with their neighbours. The magnitude of INT64_MIN is one more
    // than INT64_MAX, so a parser that built the positive number first and negated it afterwards
    // would lose the lowest value.
    const std::vector<Case> cases = {
        {"266", 266},
        {"+12", 12},
        {"-5", -5},
        {"007", 7},
        {"-0", 0},
        {"0", 0},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"12a", std::nullopt},
        {" 12", std::nullopt},
        {"12 ", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"1_000", std::nullopt},
        {"0x1F", std::nullopt},
        {"\xD9\xA3", std::nullopt},  // an Arabic-Indic digit is no ASCII digit
    };
    for (const auto& c : cases) EXPECT_EQ(ddragon::parse_key(c.text), c.value) << "'" << c.text << "'";
}

// The walk reads the members of "data" and maps each parsed key to the text of the named field. An
// entry with an unusable key or without that text is left out, and a document of the wrong shape
// gives an empty map, not an error.
TEST(DdragonKeys, TableWalk) {
    using Map = std::unordered_map<std::int64_t, std::string>;
    struct Case {
        std::string name;
        std::string table;
        Map ids;
    };
    // Duplicate keys show the order of the walk: members are visited by the bytes of their names
    // and a later one overwrites. With "b" written before "a" in the text, "a" is still visited
    // first, so "second" from "b" stays. In the first case "L" has the number 266 as its key; were
    // it accepted, it would replace "Aatrox" with "Number".
    const std::vector<Case> cases = {
        {"key variants",
         R"({"data":{"A":{"key":"266","id":"Aatrox"},"B":{"key":"+12","id":"Alistar"},"C":{"key":"-5","id":"N"},)"
         R"("D":{"key":"007","id":"Bond"},"E":{"key":"","id":"Empty"},"F":{"key":"+","id":"Plus"},)"
         R"("G":{"key":"12a","id":"x"},"H":{"key":" 12","id":"x"},"I":{"key":"1.0","id":"x"},)"
         R"("J":{"key":"9223372036854775807","id":"Max"},"K":{"key":"9223372036854775808","id":"x"},)"
         R"("L":{"key":266,"id":"Number"}}})",
         {{266, "Aatrox"}, {12, "Alistar"}, {-5, "N"}, {7, "Bond"}, {INT64_MAX, "Max"}}},
        {"entries without a text id or that are no objects",
         R"({"data":{"a":{"key":"1"},"b":{"key":"2","id":5},"c":{"key":"3","id":null},"d":[],"e":"x",)"
         R"("f":{"key":"6","id":"Ok","name":"Shown"}}})",
         {{6, "Ok"}}},
        {"no data", R"({"type":"champion"})", {}},
        {"data that is an array", R"({"data":[{"key":"1","id":"x"}]})", {}},
        {"not an object", R"([1,2])", {}},
        {"the later member name wins", R"({"data":{"b":{"key":"1","id":"second"},"a":{"key":"1","id":"first"}}})",
         {{1, "second"}}},
        {"byte order: upper case sorts first",
         R"({"data":{"a":{"key":"1","id":"lower"},"Z":{"key":"1","id":"upper"}}})", {{1, "lower"}}},
        {"byte order: multi-byte names sort after ASCII",
         "{\"data\":{\"\xC3\xA9\":{\"key\":\"1\",\"id\":\"accent\"},\"z\":{\"key\":\"1\",\"id\":\"z\"}}}",
         {{1, "accent"}}},
        {"a repeated member name keeps its later value",
         R"({"data":{"a":{"key":"1","id":"one"},"a":{"key":"2","id":"two"}}})", {{2, "two"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(ddragon::walk_by_key(doc(c.table), "id"), c.ids) << c.name;

    // These entries differ in what they lack: SummonerHeal and Y2 have no name, X2 has a key that
    // is no number, and Y1 and Y2 share one id.
    const auto spells = doc(R"({"data":{"SummonerFlash":{"key":"4","id":"SummonerFlash","name":"Flash"},)"
                            R"("SummonerHeal":{"key":"7","id":"SummonerHeal"},)"
                            R"("X2":{"key":"x","id":"Bad","name":"Bad"},)"
                            R"("Y1":{"key":"21","id":"Same","name":"Barrier"},"Y2":{"key":"22","id":"Same"}}})");
    // Entries without a name drop out here, so 7 and 22 are absent although their keys are valid.
    EXPECT_EQ(ddragon::walk_by_key(spells, "name"), (Map{{4, "Flash"}, {21, "Barrier"}}));
    // The reverse direction, from id to key. Y1 and Y2 both carry the id "Same"; Y2 is visited
    // later, so its 22 replaces 21.
    EXPECT_EQ(ddragon::walk_by_id(spells),
              (ddragon::SpellKeyMap{{"SummonerFlash", 4}, {"SummonerHeal", 7}, {"Same", 22}}));
}

// The version becomes one percent-encoded path segment, so a slash, question mark, blank or hash
// in it turns into %2F, %3F, %20 or %23 and does not split the path or end it early.
TEST(DdragonKeys, DocumentUrls) {
    const std::string b = "https://dd";
    EXPECT_EQ(ddragon::versions_url(b), "https://dd/api/versions.json");
    EXPECT_EQ(ddragon::champion_table_url(b, "14.10.1"), "https://dd/cdn/14.10.1/data/en_US/champion.json");
    EXPECT_EQ(ddragon::summoner_table_url(b, "lolpatch_7.20"), "https://dd/cdn/lolpatch_7.20/data/en_US/summoner.json");
    // a listed version cannot reach another path
    EXPECT_EQ(ddragon::champion_table_url(b, "../../x?"), "https://dd/cdn/..%2F..%2Fx%3F/data/en_US/champion.json");
    // Here two dots make up the whole segment, and they are encoded too. In "14.10.1" and in the
    // case above, the dots share the segment with other characters and stay as they are.
    EXPECT_EQ(ddragon::champion_table_url(b, ".."), "https://dd/cdn/%2E%2E/data/en_US/champion.json");
    EXPECT_EQ(ddragon::summoner_table_url(b, "1 0#"), "https://dd/cdn/1%200%23/data/en_US/summoner.json");
}

// The first element of the list counts as the latest; nothing is compared. Choosing the greatest
// by text would give "14.9.1" here.
TEST_F(DdragonTest, LatestVersionIsFetchedOnce) {
    serve_versions(R"(["14.10.1","14.9.1","14.8.1"])");
    auto a = run(service.get_latest_version(*client));
    ASSERT_TRUE(a) << a.error().to_string();
    EXPECT_EQ(*a, "14.10.1");
    auto b = run(service.get_latest_version(*client));
    ASSERT_TRUE(b);
    EXPECT_EQ(*b, "14.10.1");
    EXPECT_EQ(paths(), (std::vector<std::string>{"/api/versions.json"}));
    // The client was created with an API key, which Riot API calls carry in this header. A Data
    // Dragon request has to go out without it.
    EXPECT_FALSE(server.requests()[0].headers.contains("X-Riot-Token"));
}

// Both calls find nothing stored and both fetch. The request that arrives first gets "1.1" after
// 300 ms, the other gets "1.2" at once. "1.2" is therefore stored first and "1.1" overwrites it,
// which is why the third call returns "1.1" without a third request.
TEST_F(DdragonTest, FirstCallersDoNotWaitForEachOther) {
    server.route(kHost, "/api/versions.json",
                 {Reply::json(R"(["1.1"])").after(std::chrono::milliseconds(300)), Reply::json(R"(["1.2"])")});
    // Both tasks are started before either result is awaited. With run() the first would finish
    // and fill the slot before the second began.
    auto a = runtime.spawn_future(service.get_latest_version(*client));
    auto b = runtime.spawn_future(service.get_latest_version(*client));
    auto ra = a.get();
    auto rb = b.get();
    ASSERT_TRUE(ra && rb);
    // each returns what it fetched itself; the later store stays
    EXPECT_EQ(std::set<std::string>({*ra, *rb}), (std::set<std::string>{"1.1", "1.2"}));
    auto c = run(service.get_latest_version(*client));
    ASSERT_TRUE(c);
    EXPECT_EQ(*c, "1.1");
    EXPECT_EQ(server.request_count(), 2u);
}

// A failed fetch leaves the slot empty, so each call sends a new request and gets the next reply:
// three failures, then a good list, four requests in all.
TEST_F(DdragonTest, VersionFailuresAreNotKept) {
    server.route(kHost, "/api/versions.json",
                 {Reply::json("[]"), Reply::json(R"(["14.10.1",5])"), Reply::status(404), Reply::json(R"(["15.4.1"])")});
    // One text for each failing reply, in order. The second list starts with a usable version but
    // still fails, because the whole list must consist of strings: in ["14.10.1",5] the 5 is the
    // twelfth character. A 404 gives the client's general text for something not found.
    const std::vector<std::string> want = {
        "Internal error: Data Dragon versions list is empty",
        "JSON parsing failed: invalid type: integer `5`, expected a string at line 1 column 12",
        "Player not found",
    };
    for (const auto& w : want) {
        auto r = run(service.get_latest_version(*client));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().to_string(), w);
    }
    auto ok = run(service.get_latest_version(*client));
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, "15.4.1");
    EXPECT_EQ(server.request_count(), 4u);
}

// The map's values come from the "id" field, not from the display name, so 62 gives "MonkeyKing"
// and not "Wukong".
TEST_F(DdragonTest, ChampionMapFromTheLatestTable) {
    serve_versions(R"(["14.10.1","14.9.1"])");
    server.route(kHost, "/cdn/14.10.1/data/en_US/champion.json",
                 {Reply::json(R"({"type":"champion","data":{"Ahri":{"key":"103","id":"Ahri","name":"Ahri"},)"
                              R"("MonkeyKing":{"key":"62","id":"MonkeyKing","name":"Wukong"}}})")});
    auto a = run(service.get_champion_map(*client));
    ASSERT_TRUE(a) << a.error().to_string();
    EXPECT_EQ(*a, (ddragon::ChampionMap{{103, "Ahri"}, {62, "MonkeyKing"}}));

    // the caller's copy is its own; a newer version published later changes nothing
    a->clear();
    // Version and champion map are both stored by now, so the second call sends no request and the
    // list with 14.11.1 is never read.
    serve_versions(R"(["14.11.1"])");
    auto b = run(service.get_champion_map(*client));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->size(), 2u);
    EXPECT_EQ(paths(), (std::vector<std::string>{"/api/versions.json", "/cdn/14.10.1/data/en_US/champion.json"}));
}

// A document that parses but has no usable "data" counts as a success, and its empty map is stored
// like any other. If empty were taken for not yet loaded, the second round would fetch the next
// reply and return champion "A". The two requests are one for the versions and one for the table.
TEST_F(DdragonTest, TableWithoutDataGivesAnEmptyMapForTheRun) {
    serve_versions(R"(["1.0"])");
    server.route(kHost, "/cdn/1.0/data/en_US/champion.json",
                 {Reply::json(R"({"data":[]})"), Reply::json(R"({"data":{"A":{"key":"1","id":"A"}}})")});
    for (int i = 0; i < 2; ++i) {
        auto r = run(service.get_champion_map(*client));
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->empty());
    }
    EXPECT_EQ(server.request_count(), 2u);
}

// The version "1 0" contains a blank, so the route has to be registered under its encoded form. A
// missing table and a broken one both leave the slot empty, and the third call succeeds.
TEST_F(DdragonTest, TableFailuresAreNotKept) {
    serve_versions(R"(["1 0"])");
    server.route(kHost, "/cdn/1%200/data/en_US/champion.json",
                 {Reply::status(404), Reply::json("{\"data\":"), Reply::json(R"({"data":{"A":{"key":"1","id":"A"}}})")});
    auto missing = run(service.get_champion_map(*client));
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().is<riot::ApiError::NotFound>());
    auto broken = run(service.get_champion_map(*client));
    ASSERT_FALSE(broken);
    // The broken body is eight characters long and ends right after the colon, hence column 8.
    EXPECT_EQ(broken.error().to_string(), "JSON parsing failed: EOF while parsing a value at line 1 column 8");
    auto ok = run(service.get_champion_map(*client));
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, (ddragon::ChampionMap{{1, "A"}}));
    // the version was fetched once; the table three times
    EXPECT_EQ(server.request_count(), 4u);
}

// The bound applies to the memory the parsed value takes, not to the length of the text. The test
// therefore searches for the largest accepted number of elements instead of working it out from
// the limit.
TEST_F(DdragonTest, EachReadOfAnAnswerIsBounded) {
    // the largest list and table the reads take are read, one element more is refused with the reader's failure
    const std::string refused = "JSON parsing failed: record larger than " + std::to_string(ddragon::kMaxReadBytes) +
                                " bytes in memory at line 1 column ";
    const auto versions = [](std::size_t n) { return test::repeated_items("[", n, "\"1.0\"", "]"); };
    const std::size_t most_versions = test::most_items(ddragon::kMaxReadBytes, [&](std::size_t n, std::size_t limit) {
        return json::from_text<std::vector<std::string>>(versions(n), limit).ok();
    });
    // Keeps the search honest: a result near zero or beyond about four million elements would mean
    // it had not found a real boundary. The next two checks confirm that boundary with the
    // service's own limit.
    ASSERT_GT(most_versions, 1000u);
    ASSERT_LT(most_versions, 1u << 22);
    ASSERT_TRUE(json::from_text<std::vector<std::string>>(versions(most_versions), ddragon::kMaxReadBytes).ok());
    ASSERT_FALSE(json::from_text<std::vector<std::string>>(versions(most_versions + 1), ddragon::kMaxReadBytes).ok());
    // The refused list has to come first. A failure is not stored, so the same service can go on
    // to read the longest accepted list; the other way round, the stored version would answer and
    // the refusal would never show.
    serve_versions(versions(most_versions + 1));
    auto over = run(service.get_latest_version(*client));
    ASSERT_FALSE(over);
    // Finding the text at position 0 means the message starts with it. The column that follows
    // depends on the number of elements and is not compared.
    EXPECT_EQ(over.error().to_string().rfind(refused, 0), 0u) << over.error().to_string();
    serve_versions(versions(most_versions));
    auto at = run(service.get_latest_version(*client));
    ASSERT_TRUE(at) << at.error().to_string();
    EXPECT_EQ(*at, "1.0");

    // The bulk sits in the member "x", which the walk does not use, beside one valid champion. The
    // limit thus covers the whole document, and an accepted table still gives a map that can be
    // checked.
    const auto table = [](std::size_t n) {
        return test::repeated_items(R"({"data":{"A":{"key":"1","id":"A"}},"x":[)", n, "{}", "]}");
    };
    const std::size_t most = test::most_items(ddragon::kMaxReadBytes, [&](std::size_t n, std::size_t limit) {
        return json::parse(table(n), limit).ok();
    });
    ASSERT_GT(most, 1000u);
    ASSERT_LT(most, 1u << 22);
    ASSERT_TRUE(json::parse(table(most), ddragon::kMaxReadBytes).ok());
    ASSERT_FALSE(json::parse(table(most + 1), ddragon::kMaxReadBytes).ok());
    // The path contains 1.0 because that version was stored by the successful read above. Again
    // the refused table is served first, so that the slot is still empty for the second call.
    server.route(kHost, "/cdn/1.0/data/en_US/champion.json", {Reply::json(table(most + 1)), Reply::json(table(most))});
    auto too_large = run(service.get_champion_map(*client));
    ASSERT_FALSE(too_large);
    EXPECT_EQ(too_large.error().to_string().rfind(refused, 0), 0u) << too_large.error().to_string();
    auto ok = run(service.get_champion_map(*client));
    ASSERT_TRUE(ok) << ok.error().to_string();
    EXPECT_EQ(*ok, (ddragon::ChampionMap{{1, "A"}}));
}

// Each of the three operations asks for the version first and passes its failure on. As the
// failure is not stored, each asks again, which makes three requests; a table fetch after a failed
// version would raise the count.
TEST_F(DdragonTest, VersionFailureEndsTheTableOperations) {
    server.route(kHost, "/api/versions.json", {Reply::json("[]")});
    auto champions = run(service.get_champion_map(*client));
    auto names = run(service.get_summoner_spell_names(*client));
    auto keys = run(service.get_summoner_spell_keys(*client));
    for (const auto* r : {&champions.error(), &names.error(), &keys.error()})
        EXPECT_EQ(r->to_string(), "Internal error: Data Dragon versions list is empty");
    EXPECT_EQ(server.request_count(), 3u);
}

// Names and keys come from the same document but are stored apart, so the first call of each
// downloads it. The version is shared and is fetched once.
TEST_F(DdragonTest, SummonerSpellSlots) {
    serve_versions(R"(["14.10.1"])");
    server.route(kHost, "/cdn/14.10.1/data/en_US/summoner.json",
                 {Reply::json(R"({"data":{"SummonerFlash":{"key":"4","id":"SummonerFlash","name":"Flash"},)"
                              R"("SummonerDot":{"key":"14","id":"SummonerDot","name":"Ignite"}}})")});
    auto names = run(service.get_summoner_spell_names(*client));
    auto keys = run(service.get_summoner_spell_keys(*client));
    ASSERT_TRUE(names && keys);
    // Names maps the number to the display name, while keys maps the id back to the number: 14
    // stands beside "Ignite" in the one and "SummonerDot" in the other.
    EXPECT_EQ(*names, (ddragon::SpellNameMap{{4, "Flash"}, {14, "Ignite"}}));
    EXPECT_EQ(*keys, (ddragon::SpellKeyMap{{"SummonerFlash", 4}, {"SummonerDot", 14}}));
    ASSERT_TRUE(run(service.get_summoner_spell_names(*client)));
    ASSERT_TRUE(run(service.get_summoner_spell_keys(*client)));
    // each slot fetched its table once
    EXPECT_EQ(paths(), (std::vector<std::string>{"/api/versions.json", "/cdn/14.10.1/data/en_US/summoner.json",
                                                 "/cdn/14.10.1/data/en_US/summoner.json"}));
}

TEST_F(DdragonTest, RealDocuments) {
    if (!have_fixtures()) GTEST_SKIP() << "no real documents";
    const std::string versions = read_fixture("ddragon.versions.2026_16.13.1.json");
    const std::string champions = read_fixture("ddragon.champion.en_US.15.4.1.json");
    const std::string spells = read_fixture("ddragon.summoner.en_US.14.10.1.json");
    ASSERT_FALSE(versions.empty() || champions.empty() || spells.empty());

    // The three documents belong to different versions. The tables are served under 16.13.1
    // because the service builds its paths from the first listed version.
    serve_versions(versions);
    server.route(kHost, "/cdn/16.13.1/data/en_US/champion.json", {Reply::json(champions)});
    server.route(kHost, "/cdn/16.13.1/data/en_US/summoner.json", {Reply::json(spells)});
    auto version = run(service.get_latest_version(*client));
    ASSERT_TRUE(version) << version.error().to_string();
    EXPECT_EQ(*version, "16.13.1");

    auto map = run(service.get_champion_map(*client));
    ASSERT_TRUE(map) << map.error().to_string();
    EXPECT_EQ(map->size(), 170u);
    EXPECT_EQ(map->at(103), "Ahri");
    EXPECT_EQ(map->at(62), "MonkeyKing");
    EXPECT_EQ(map->at(266), "Aatrox");

    auto names = run(service.get_summoner_spell_names(*client));
    ASSERT_TRUE(names) << names.error().to_string();
    EXPECT_EQ(names->at(4), "Flash");
    auto keys = run(service.get_summoner_spell_keys(*client));
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->at("SummonerFlash"), 4);
    // The names need a "name" and the keys need distinct ids, so a spell without a name or two
    // spells with one id could make the sizes differ.
    EXPECT_EQ(keys->size(), names->size());

    // the older table of 167 champions reads the same way
    EXPECT_EQ(ddragon::walk_by_key(doc(read_fixture("ddragon.champion.en_US.14.10.1.json")), "id").size(), 167u);
}
