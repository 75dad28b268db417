// The League client request rule, the current summoner and its identifiers, and DetectedSummoner.
#include <gtest/gtest.h>

#include "base/base64.hpp"
#include "lcu/request.hpp"
#include "lcu/summoner.hpp"
#include "support/gzip.hpp"
#include "support/lcu_fixture.hpp"

namespace tavrix {
namespace {

using test::Reply;

// Requests go through the program's own local client to the fake League client, so its transport
// settings are tested along with the request rule.
class LcuRequestTest : public test::LcuFixture {
protected:
    // Uses the fake's real port and password, so a request sent with it is authorized; tests of
    // refusal give their own values.
    lcu::Endpoint endpoint() const { return {lcu.port(), lcu.password()}; }
};

TEST(LcuRequestRule, UrlAndBasicAuthorization) {
    EXPECT_EQ(lcu::lcu_url(50123, "/lol-summoner/v1/current-summoner"),
              "https://127.0.0.1:50123/lol-summoner/v1/current-summoner");
    // The password goes in unchanged after "riot:". One with a colon is not escaped, and one
    // outside ASCII is encoded as its UTF-8 bytes.
    struct Case {
        std::string password;
        std::string header;
    } cases[] = {
        {"", "Basic cmlvdDo="},  // the user name and the colon alone
        {"abc", "Basic " + base::base64_encode("riot:abc")},
        {"p:w", "Basic " + base::base64_encode("riot:p:w")},
        {"\xC3\xA9", "Basic " + base::base64_encode("riot:\xC3\xA9")},
    };
    for (const auto& c : cases) {
        // Nothing is sent to this address; the request exists only to receive the header.
        http::Request r = http::Request::get("https://127.0.0.1:1/");
        lcu::lcu_basic_auth(r, c.password);
        EXPECT_EQ(r.headers.get("Authorization"), std::optional<std::string_view>(c.header)) << c.password;
    }
}

// An endpoint needs both values to be present, whatever they hold. The `connected` flag is varied
// to show that it plays no part.
TEST_F(LcuRequestTest, CopyEndpointNeedsPortAndPassword) {
    struct Case {
        std::optional<std::uint16_t> port;
        std::optional<std::string> password;
        bool connected;
        bool copied;
    } cases[] = {
        {50123, "pw", false, true},  // `connected` does not matter
        {50123, "pw", true, true},
        {50123, "", false, true},  // an empty password is a password
        {50123, std::nullopt, true, false},
        {std::nullopt, "pw", true, false},
        {std::nullopt, std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        lcu::LcuConnection conn;
        conn.port = c.port;
        conn.password = c.password;
        conn.connected = c.connected;
        // A port different from every case's own, so an endpoint built from the announced port
        // would fail the comparison below.
        conn.announced_port = 1;
        set_connection(conn);
        auto ep = run(lcu::copy_endpoint(*state));
        // The values of `c` are dereferenced below only when a copy was made, and this makes sure
        // that happens just in the cases that have both.
        ASSERT_EQ(ep.has_value(), c.copied);
        if (ep) {
            EXPECT_EQ(*ep, (lcu::Endpoint{*c.port, *c.password}));
        }
    }
}

TEST_F(LcuRequestTest, SendCarriesTheAuthorizationAndAJsonBody) {
    // The route has no query but answers the request that does. The target check below still sees
    // the query, since the fake records what was sent.
    lcu.route("PUT", "/a/b", {Reply::status(200)});
    auto res = run(lcu::send(*state->local_client, endpoint(), http::Method::Put, "/a/b?x=1", std::string("{\"k\":1}")));
    ASSERT_TRUE(res.ok()) << res.error();
    EXPECT_EQ(res->status, 200);
    auto seen = lcu.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "PUT");
    EXPECT_EQ(seen[0].target, "/a/b?x=1");
    EXPECT_EQ(seen[0].headers.get("Authorization"),
              std::optional<std::string_view>("Basic " + base::base64_encode("riot:" + lcu.password())));
    EXPECT_EQ(seen[0].headers.get("Content-Type"), std::optional<std::string_view>("application/json"));
    EXPECT_EQ(seen[0].body, "{\"k\":1}");
    // The fake counts requests with wrong credentials, so this confirms the header from the
    // receiving side too.
    EXPECT_EQ(lcu.unauthorized(), 0u);
}

// A refused password gives the same empty result as any other failure. The fake's counter is what
// shows that the request arrived and was turned away for its credentials.
TEST_F(LcuRequestTest, TheFakeClientRefusesAWrongPassword) {
    lcu.route("GET", std::string(lcu::kCurrentSummonerPath), {Reply::json(R"({"gameName":"A","tagLine":"B"})")});
    auto ok = run(lcu::fetch_current_summoner(*state->local_client, endpoint()));
    ASSERT_TRUE(ok.has_value());
    auto wrong = run(lcu::fetch_current_summoner(*state->local_client, {lcu.port(), "other"}));
    EXPECT_FALSE(wrong.has_value());
    EXPECT_EQ(lcu.unauthorized(), 1u);
}

// This read is strict: a wrong type, a repeated key or text after the object fails all of it. A
// missing key and null both give no value, an empty text stays an empty text, and unknown keys are
// skipped.
TEST(LcuSummonerRead, Table) {
    struct Case {
        const char* body;
        std::optional<lcu::LcuSummoner> want;
    } cases[] = {
        {R"({"accountId":1,"gameName":"Faker","tagLine":"KR1","puuid":"p","summonerLevel":500,"x":{"y":[1,2]}})",
         lcu::LcuSummoner{"Faker", "KR1"}},
        {R"({"gameName":null,"tagLine":"KR1"})", lcu::LcuSummoner{std::nullopt, "KR1"}},
        {R"({"tagLine":""})", lcu::LcuSummoner{std::nullopt, ""}},
        {R"(  {}  )", lcu::LcuSummoner{}},
        {R"({"gameName":5,"tagLine":"KR1"})", std::nullopt},
        {R"({"gameName":"A","gameName":"B"})", std::nullopt},  // a key given twice
        {R"({"gameName":"A"} x)", std::nullopt},
        {R"([null,"KR1"])", lcu::LcuSummoner{std::nullopt, "KR1"}},  // the reader's positional form of a record
        {R"([1])", std::nullopt},
        {"", std::nullopt},
        {"null", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(lcu::read_summoner(c.body), c.want) << c.body;
}

// This read is lenient: any valid JSON gives a result, and a field of the wrong kind is merely
// left out, so a bad accountId does not cost the puuid. The account id is kept as decimal text,
// and only whole numbers from 0 to 18446744073709551615 count.
TEST(LcuSummonerIdsRead, Table) {
    using Ids = lcu::LcuSummonerIds;
    struct Case {
        const char* body;
        std::optional<Ids> want;
    } cases[] = {
        {R"({"puuid":"abc-123","accountId":123456})", Ids{"abc-123", "123456"}},
        {R"({"puuid":"abc","accountId":-5})", Ids{"abc", std::nullopt}},
        {R"({"puuid":"abc","accountId":1.5})", Ids{"abc", std::nullopt}},
        {R"({"puuid":"abc","accountId":"7"})", Ids{"abc", std::nullopt}},
        {R"({"puuid":"abc","accountId":null})", Ids{"abc", std::nullopt}},
        {R"({"accountId":0})", Ids{std::nullopt, "0"}},
        {R"({"accountId":18446744073709551615})", Ids{std::nullopt, "18446744073709551615"}},
        {R"({"accountId":18446744073709551616})", Ids{}},  // beyond 64 bits: no id
        {R"({"puuid":5,"gameName":7})", Ids{}},
        {R"({"puuid":"a","puuid":"b"})", Ids{"b", std::nullopt}},  // a JSON value of any kind: the later key
        {R"([1,2])", Ids{}},
        {R"("text")", Ids{}},
        {"", std::nullopt},
        {"{", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(lcu::read_summoner_ids(c.body), c.want) << c.body;
}

// Both fetches get the same reply in each case. They agree on the status, where 299 passes and 300
// does not, and differ on {"gameName":3}, which the strict read refuses and the lenient one
// accepts.
TEST_F(LcuRequestTest, CurrentSummonerFailuresGiveNone) {
    const std::string path(lcu::kCurrentSummonerPath);
    struct Case {
        Reply reply;
        bool summoner;
        bool ids;
    } cases[] = {
        {Reply::json(R"({"gameName":"A","tagLine":"B","puuid":"p"})"), true, true},
        {Reply::status(204), false, false},  // an empty body is not a JSON document
        {Reply::json(R"({"gameName":"A","tagLine":"B"})", 404), false, false},
        {Reply::json(R"({"gameName":"A","tagLine":"B"})", 500), false, false},
        {Reply::json(R"({"gameName":"A","tagLine":"B"})", 299), true, true},
        {Reply::json(R"({"gameName":"A","tagLine":"B"})", 300), false, false},
        {Reply::json(R"({"gameName":3})"), false, true},  // the ids read any JSON
        {Reply::json(R"({"gameName":"A","tagLine":"B"})").cut(), false, false},
        {Reply::dropped(), false, false},
    };
    for (const auto& c : cases) {
        // Clears the previous case's reply, so each case starts with its own route alone.
        lcu.clear_routes();
        lcu.route("GET", path, {c.reply});
        EXPECT_EQ(run(lcu::fetch_current_summoner(*state->local_client, endpoint())).has_value(), c.summoner)
            << c.reply.status_code;
        EXPECT_EQ(run(lcu::fetch_current_summoner_ids(*state->local_client, endpoint())).has_value(), c.ids)
            << c.reply.status_code;
    }
}

TEST_F(LcuRequestTest, TheLocalClientStopsAnswersPastItsBodyBound) {
    // 8 MiB and one byte: the program's local client (League client, game client) stops it like a body that cannot
    // be read in full, and goes on serving.
    lcu.route("GET", "/big", {Reply::json(std::string((8u << 20) + 1, ' '))});
    lcu.route("GET", "/small", {Reply::json("{}")});
    auto big = run(lcu::send(*state->local_client, endpoint(), http::Method::Get, "/big"));
    ASSERT_TRUE(big.ok()) << big.error();
    // Going past the bound is not a failed send: the result is ok and keeps its status. Callers
    // have to look at `body_error`, because the body itself is left empty.
    EXPECT_EQ(big->status, 200);
    EXPECT_EQ(big->body_error, std::optional<std::string>("answer larger than 8388608 bytes"));
    EXPECT_TRUE(big->body.empty());
    // Sent after the stopped answer on the same client, to show that one oversized body does not
    // spoil the next request.
    auto small = run(lcu::send(*state->local_client, endpoint(), http::Method::Get, "/small"));
    ASSERT_TRUE(small.ok()) << small.error();
    EXPECT_EQ(*small->text(), "{}");
    EXPECT_EQ(state->local_client->options().max_body_bytes, 8u << 20);

    // 65 MiB once decoded, about 65 KB on the wire: no encoding is asked for, so none is undone and the answer is
    // the bytes sent (which read as no JSON).
    const std::string packed = test::gzip_of_zeros(65u << 20);
    lcu.route("GET", "/packed", {Reply::json(packed).header("Content-Encoding", "gzip")});
    auto unasked = run(lcu::send(*state->local_client, endpoint(), http::Method::Get, "/packed"));
    ASSERT_TRUE(unasked.ok()) << unasked.error();
    EXPECT_FALSE(unasked->body_error.has_value());
    // The body equals the packed bytes although the reply names an encoding: the header alone does
    // not trigger decoding.
    EXPECT_EQ(unasked->body, packed);
}

TEST_F(LcuRequestTest, NothingListening) {
    std::uint16_t closed = 0;
    {
        // Takes a port that was really in use and gives it up at the end of the block, so that
        // nothing listens there. The number has to be read before that.
        test::FakeLeagueClient gone;
        closed = gone.port();
    }
    EXPECT_FALSE(run(lcu::fetch_current_summoner(*state->local_client, {closed, "pw"})).has_value());
    EXPECT_FALSE(run(lcu::fetch_current_summoner_ids(*state->local_client, {closed, "pw"})).has_value());
    auto sent = run(lcu::send(*state->local_client, {closed, "pw"}, http::Method::Get, "/"));
    ASSERT_FALSE(sent.ok());
    // A refused connection makes the send itself fail, with the transport's text, while the two
    // fetches above turn the same failure into no value.
    EXPECT_NE(sent.error().find("Couldn't connect to server"), std::string::npos) << sent.error();  // refused
}

// The three fields are written in a fixed order and an unknown platform is an empty text, not null
// or a missing key. Quotes inside a name are escaped.
TEST(DetectedSummonerWrite, AlwaysThreeTexts) {
    EXPECT_EQ(lcu::write_detected_summoner({"Faker", "KR1", "KR"}),
              R"({"gameName":"Faker","tagLine":"KR1","platform":"KR"})");
    EXPECT_EQ(lcu::write_detected_summoner({"A \"q\"", "B", ""}), R"({"gameName":"A \"q\"","tagLine":"B","platform":""})");
}

}  // namespace
}  // namespace tavrix
