// The objective and game-client commands through tavrix-cli against a fake game client.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../riot_commands/commands_fixture.hpp"
#include "live_client_hooks.hpp"
#include "game_client/all_game_data.hpp"
#include "json/document.hpp"
#include "support/read_bound.hpp"

namespace tavrix::test {
namespace {

// Sends connections for the live client to the fake server. The base class is built first, so
// server already has its port when this constructor body runs, and GoogleTest calls SetUp only
// after the constructor.
class GameClientCommands : public RiotCommandsTest {
protected:
    GameClientCommands() { extra_connect_to = {live_client_to(server.port())}; }
};

// The same redirection, but to closed_port() instead of the fake server, for the answers given
// when the game client can't be reached.
class NoGameClient : public RiotCommandsTest {
protected:
    NoGameClient() { extra_connect_to = {live_client_to(closed_port())}; }
};

// Expected both without a game client and after the whole table of replies in LiveObjectives, so
// the timers must not depend on what the client says.
constexpr const char* kTimers =
    R"({"dragonRespawnSec":300,"baronRespawnSec":360,"heraldRespawnSec":480,"inhibitorRespawnSec":300})";

// An unreachable client is not an error for the two reading commands: they answer the JSON text
// null.
TEST_F(NoGameClient, NullsAndFixedTimers) {
    EXPECT_EQ(call("get_live_objectives", "{}").value, "null");
    EXPECT_EQ(call("get_game_client_data", "{}").value, "null");
    const auto timers = call("get_objective_timers", "{}");
    EXPECT_TRUE(timers.ok);
    EXPECT_EQ(timers.value, kTimers);
}

// Walks the replies from well-formed to broken. Odd shapes inside valid JSON fall back to an empty
// events list and a clock of 0.0, an error status gives null, and only a body that can't be read
// or decoded fails the command.
TEST_F(GameClientCommands, LiveObjectives) {
    const struct {
        const char* name;
        Reply reply;
        bool ok;
        // The expected value when ok is true, otherwise the expected error. Empty stands for a
        // failure whose message is not fixed and only has to be non-empty.
        std::string answer;
    } cases[] = {
        {"events and clock", Reply::json(R"({"gameData":{"gameTime":12.25,"x":1},"events":{"Events":[)"
                                          R"({"EventID":0,"EventName":"GameStart","EventTime":0.0328}]}})"),
         true, R"({"events":[{"EventID":0,"EventName":"GameStart","EventTime":0.0328}],"gameTime":12.25})"},
        {"integer clock becomes a float", Reply::json(R"({"gameData":{"gameTime":0},"events":{"Events":[]}})"), true,
         R"({"events":[],"gameTime":0.0})"},
        {"events without Events", Reply::json(R"({"gameData":{"gameTime":3},"events":{}})"), true,
         R"({"events":[],"gameTime":3.0})"},
        {"Events as an object", Reply::json(R"({"events":{"Events":{}}})"), true, R"({"events":[],"gameTime":0.0})"},
        {"gameData not an object, gameTime a text",
         Reply::json(R"({"gameData":[1],"events":{"Events":[1,"a"]}})"), true, R"({"events":[1,"a"],"gameTime":0.0})"},
        {"clock wider than 64 bits", Reply::json(R"({"gameData":{"gameTime":99999999999999999999}})"), true,
         R"({"events":[],"gameTime":1e20})"},
        {"events keep integers wider than 64 bits as written",
         Reply::json(R"({"events":{"Events":[{"EventTime":-99999999999999999999}]}})"), true,
         R"({"events":[{"EventTime":-99999999999999999999}],"gameTime":0.0})"},
        {"gameTime a text", Reply::json(R"({"gameData":{"gameTime":"1"}})"), true, R"({"events":[],"gameTime":0.0})"},
        {"not an object", Reply::json(R"([1,2])"), true, R"({"events":[],"gameTime":0.0})"},
        {"status 404", Reply::json("{}", 404), true, "null"},
        {"status 500", Reply::status(500, "oops"), true, "null"},
        {"not JSON", Reply::status(200, "<html>"), false, "error decoding response body"},
        {"trailing text", Reply::json("{} {}"), false, "error decoding response body"},
        {"body cut short", Reply::json(R"({"events":{}})").cut(), false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the requests of the previous case, so that targets() below lists this case alone.
        server.clear_requests();
        server.route(kLiveHost, kLivePath, {c.reply});
        auto a = call("get_live_objectives", "{}");
        EXPECT_EQ(a.ok, c.ok);
        // GoogleTest's macros are built to be used in an unbraced if, so both else branches belong
        // to this chain and not to code inside the macros.
        if (c.ok) EXPECT_EQ(a.value, c.answer);
        else if (!c.answer.empty()) EXPECT_EQ(a.error, c.answer);
        else EXPECT_FALSE(a.error.empty());
        // Exactly one request for each case, so a status 500 or a cut body must not lead to a
        // second try.
        EXPECT_EQ(targets(), (std::vector<std::string>{kLiveHost + kLivePath}));
    }
    EXPECT_EQ(call("get_objective_timers", "{}").value, kTimers);
}

// Object keys come out sorted at each level while arrays keep their order. Of the duplicate key
// "a" the last value wins, so 2 is dropped and 3 stays. Floats remain floats: 5.0 is not shortened
// to 5.
TEST_F(GameClientCommands, GameClientDataKeepsTheDocumentInKeyOrder) {
    server.route(kLiveHost, kLivePath,
                 {Reply::json(R"({"gameData":{"mapNumber":11,"gameTime":5.0,"gameMode":"CLASSIC"},"zeta":[3,1.5],)"
                              R"("allPlayers":[{"b":1,"a":2,"a":3}],"activePlayer":{"summonerName":"x"},"big":1e21})")});
    auto a = call("get_game_client_data", "{}");
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.value, R"({"activePlayer":{"summonerName":"x"},"allPlayers":[{"a":3,"b":1}],"big":1e21,)"
                       R"("gameData":{"gameMode":"CLASSIC","gameTime":5.0,"mapNumber":11},"zeta":[3,1.5]})");
    server.route(kLiveHost, kLivePath, {Reply::status(200, "not json")});
    EXPECT_EQ(call("get_game_client_data", "{}").error, "error decoding response body");
    // An error status means no data and gives null, unlike the undecodable body with status 200
    // just above, which is an error.
    server.route(kLiveHost, kLivePath, {Reply::status(503)});
    EXPECT_EQ(call("get_game_client_data", "{}").value, "null");
}

// Both untyped reads take the document up to 4 MiB; a longer one is the body's error.
TEST_F(GameClientCommands, TheDocumentIsReadUpToFourMebibytes) {
    const std::size_t bound = 4u << 20;
    // The keys are already in sorted order, so the get_game_client_data answer can be compared
    // with this very text.
    const std::string doc = R"({"events":{"Events":[]},"gameData":{"gameTime":1.5}})";
    // Whitespace after a JSON value is allowed, so padding with spaces brings the body to exactly
    // 4194304 bytes without changing what it says.
    const std::string exact = doc + std::string(bound - doc.size(), ' ');
    const std::string over = "answer larger than 4194304 bytes";
    server.route(kLiveHost, kLivePath, {Reply::json(exact)});
    EXPECT_EQ(call("get_game_client_data", "{}").value, doc);
    EXPECT_EQ(call("get_live_objectives", "{}").value, R"({"events":[],"gameTime":1.5})");
    // One more space makes 4194305 bytes, which is past the bound although the document itself is
    // the same.
    server.route(kLiveHost, kLivePath, {Reply::json(exact + " ")});
    for (const char* command : {"get_game_client_data", "get_live_objectives"}) {
        SCOPED_TRACE(command);
        auto a = call(command, "{}");
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.error, over);
    }
}

TEST_F(GameClientCommands, WhatTheDocumentHoldsIsBounded) {
    // events that are empty objects: the largest document the read takes is answered, one more is refused
    const auto body = [](std::size_t n) {
        // "events" stands before "gameData", so the sorted answer equals the body byte for byte.
        return repeated_items(R"({"events":{"Events":[)", n, "{}", R"(]},"gameData":{"gameTime":1.5}})");
    };
    // Searches for the largest count that still parses under kMaxReadBytes, so the test follows
    // the real cost of an item instead of fixing a number.
    const std::size_t most = most_items(game_client::kMaxReadBytes, [&](std::size_t n, std::size_t limit) {
        return json::parse(body(n), limit).ok();
    });
    ASSERT_GT(most, 1000u);
    // Each "{}" with its comma takes three bytes of text. Staying below a third of
    // kMaxDocumentBytes shows that the read limit is reached well before the items alone fill the
    // text bound.
    ASSERT_LT(most, game_client::kMaxDocumentBytes / 3);
    // Confirms both sides of the edge with the parser alone, so a failure further down points at
    // the commands and not at the search.
    ASSERT_TRUE(json::parse(body(most), game_client::kMaxReadBytes).ok());
    ASSERT_FALSE(json::parse(body(most + 1), game_client::kMaxReadBytes).ok());
    server.route(kLiveHost, kLivePath, {Reply::json(body(most))});
    EXPECT_EQ(call("get_game_client_data", "{}").value, body(most));
    EXPECT_EQ(call("get_live_objectives", "{}").value,
              repeated_items(R"({"events":[)", most, "{}", R"(],"gameTime":1.5})"));
    server.route(kLiveHost, kLivePath, {Reply::json(body(most + 1))});
    for (const char* command : {"get_game_client_data", "get_live_objectives"}) {
        SCOPED_TRACE(command);
        auto a = call(command, "{}");
        EXPECT_FALSE(a.ok);
        // The decoding error, not the "answer larger than" message: the text is short enough and
        // it is its content that goes over the limit.
        EXPECT_EQ(a.error, "error decoding response body");
    }
}

// Keys of every object of a JSON text strictly ascend in byte order (checked on the text itself).
bool keys_ascend(const std::string& text) {
    // Listens to parser events because a parsed nlohmann::json object sorts its keys and merges
    // duplicates, which would hide the very order being checked.
    struct Sax : nlohmann::json_sax<nlohmann::json> {
        std::vector<std::optional<std::string>> last;  // one per open object or array (arrays hold none)
        bool ok = true;
        bool null() override { return true; }
        bool boolean(bool) override { return true; }
        bool number_integer(std::int64_t) override { return true; }
        bool number_unsigned(std::uint64_t) override { return true; }
        bool number_float(double, const std::string&) override { return true; }
        bool string(std::string&) override { return true; }
        bool binary(binary_t&) override { return true; }
        bool start_object(std::size_t) override {
            // An empty string means that no key has been seen in this object yet. Each nested
            // object gets its own entry, so its keys are not compared with those of the parent.
            last.emplace_back(std::string());
            return true;
        }
        bool key(std::string& k) override {
            // last.back() holds a string here because key events come only inside an object. The
            // comparison is strict: "a" then "b" passes, while "b" then "a" or "a" twice fails.
            if (!last.back()->empty() && !(*last.back() < k)) ok = false;
            last.back() = k;
            return true;
        }
        bool end_object() override {
            last.pop_back();
            return true;
        }
        bool start_array(std::size_t) override {
            // The entry keeps the stack in step with the nesting, so that end_array pops its own
            // entry and not the enclosing object's.
            last.emplace_back(std::nullopt);
            return true;
        }
        bool end_array() override {
            last.pop_back();
            return true;
        }
        bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
            // A text that doesn't parse counts as not ascending; returning false stops the parser.
            // This is why the result of sax_parse can be ignored below.
            ok = false;
            return false;
        }
    } sax;
    nlohmann::json::sax_parse(text, &sax);
    return sax.ok;
}

TEST_F(GameClientCommands, RealDocuments) {
    for (const char* file : {"liveclient.allgamedata.end-of-game_2025-01.json", "liveclient.allgamedata.ranked_11.21.json",
                             "liveclient.allgamedata.spectate-ranked_11.21.json"}) {
        SCOPED_TRACE(file);
        const auto body = real(file);
        // GTEST_SKIP returns from the test, so the first missing document ends the whole loop.
        if (!body) GTEST_SKIP() << "real documents not present";
        server.route(kLiveHost, kLivePath, {Reply::json(*body)});
        auto a = call("get_game_client_data", "{}");
        ASSERT_TRUE(a.ok) << a.error;
        EXPECT_TRUE(a.value.starts_with(R"({"activePlayer":{)"));
        EXPECT_TRUE(keys_ascend(a.value));
        // Together with the key check this shows that the answer is the same document, only
        // reordered.
        EXPECT_EQ(json::parse(a.value).value(), json::parse(*body).value());

        auto o = call("get_live_objectives", "{}");
        ASSERT_TRUE(o.ok) << o.error;
        const auto doc = json::parse(*body).value();
        const auto got = json::parse(o.value).value();
        // The list is taken out of its wrapper: "events" in the answer is what the client sends as
        // "events"."Events".
        EXPECT_EQ(got.at("events"), doc.at("events").at("Events"));
        EXPECT_EQ(got.at("gameTime"), doc.at("gameData").at("gameTime"));
        EXPECT_TRUE(o.value.starts_with(R"({"events":[{"EventID":0,"EventName":"GameStart")"));
    }
}

}  // namespace
}  // namespace tavrix::test
