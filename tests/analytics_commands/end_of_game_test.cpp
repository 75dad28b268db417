// get_end_of_game_stats against the fake League client, on the program's own loopback client.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "commands/advanced_analytics.hpp"
#include "json/document.hpp"
#include "riot_api/client.hpp"
#include "lcu/request.hpp"
#include "support/lcu_fixture.hpp"
#include "support/read_bound.hpp"

namespace tavrix::test {
namespace {

using namespace std::chrono_literals;

// Runs get_end_of_game_stats against a fake League client and checks the JSON value or error text
// that comes back. The fixture supplies the shared state with its connection record; tests script
// replies with lcu.route, call answer() and then look at the recorded requests. Without both a
// port and a password the command gives null and sends nothing. Otherwise an error status also
// becomes null, while an unreadable body or a failed connection is an error.
const std::string kBlock = "/lol-end-of-game/v1/eog-stats-block";

// A loopback port that was bound once and is closed now.
std::uint16_t unused_port() {
    // sin_port stays 0, so bind lets the kernel pick a free port, and getsockname is needed to
    // learn which. The socket never listens and is closed before returning, so a later connect is
    // refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

class EndOfGameTest : public LcuFixture {
protected:
    // The answer as the page receives it: the compact value, or the error text.
    std::string answer() {
        auto r = run(commands::get_end_of_game_stats(*state));
        if (!r) return "error: " + r.error().to_string();
        return json::to_compact_text(*r);
    }
};

TEST_F(EndOfGameTest, TheBlockPassesThroughWithSortedKeys) {
    // connected is false: port and password are all that count
    lcu.route("GET", kBlock,
              {Reply::json(R"({"b":1,"a":{"z":[1,-2,3.5,null],"y":"\u00e9"},"gameId":9007199254740993,"ratio":2.0})")});
    EXPECT_EQ(answer(), R"({"a":{"y":"é","z":[1,-2,3.5,null]},"b":1,"gameId":9007199254740993,"ratio":2.0})");
    const auto seen = lcu.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].target, kBlock);
    EXPECT_EQ(lcu.unauthorized(), 0u);
}

TEST_F(EndOfGameTest, TheBlocksDocumentIsBounded) {
    // a block of many empty objects: the largest document the read takes passes through, one more is refused
    const auto body = [](std::size_t n) { return repeated_items(R"({"teams":[)", n, "{}", "]}"); };
    // The limit is found by search instead of being written down, so the test follows the parser's
    // own accounting and kMaxReadBytes.
    const std::size_t most = most_items(lcu::kMaxReadBytes, [&](std::size_t n, std::size_t limit) {
        return json::parse(body(n), limit).ok();
    });
    // Guards the search result: a tiny count would make the test meaningless. With the comma an
    // item takes three bytes, so the upper bound keeps the items' text within 8 MiB.
    ASSERT_GT(most, 1000u);
    ASSERT_LT(most, (8u << 20) / 3);
    // Both sides of the limit are confirmed on the parser first; a failure further down then
    // points at the command and not at the search.
    ASSERT_TRUE(json::parse(body(most), lcu::kMaxReadBytes).ok());
    ASSERT_FALSE(json::parse(body(most + 1), lcu::kMaxReadBytes).ok());
    lcu.route("GET", kBlock, {Reply::json(body(most))});
    EXPECT_EQ(answer(), body(most));
    lcu.route("GET", kBlock, {Reply::json(body(most + 1))});
    EXPECT_EQ(answer(), "error: JSON parsing failed: error decoding response body");
}

// An error status means there is no block, whatever its body holds. A success status promises
// JSON, so an empty body is a parsing error there, even with 204.
TEST_F(EndOfGameTest, NullWithoutAClientOrABlock) {
    struct Case {
        const char* name;
        std::vector<Reply> replies;
        std::string answer;
    };
    const std::vector<Case> cases = {
        {"no block yet", {Reply::json(R"({"errorCode":"RPC_ERROR","httpStatus":404})", 404)}, "null"},
        {"a server error", {Reply::status(500, "boom")}, "null"},
        {"no content", {Reply::status(204)}, "error: JSON parsing failed: error decoding response body"},
        {"an empty 200", {Reply::json("")}, "error: JSON parsing failed: error decoding response body"},
        {"not JSON", {Reply::json("{\"a\":")}, "error: JSON parsing failed: error decoding response body"},
        {"a bare value", {Reply::json("[true]")}, "[true]"},
        {"null itself", {Reply::json("null")}, "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lcu.route("GET", kBlock, c.replies);
        EXPECT_EQ(answer(), c.answer);
    }
    // One request per case: a 404 or 500 is not retried.
    EXPECT_EQ(lcu.request_count(), cases.size());
    // no client ever seen, or the connection cleared: null at once, nothing sent
    disconnect();
    lcu.clear_requests();
    EXPECT_EQ(answer(), "null");
    lcu::LcuConnection port_only;
    port_only.port = lcu.port();
    set_connection(port_only);
    EXPECT_EQ(answer(), "null");
    lcu::LcuConnection password_only;
    password_only.password = lcu.password();
    // Setting connected does not make up for the missing port.
    password_only.connected = true;
    set_connection(password_only);
    EXPECT_EQ(answer(), "null");
    EXPECT_EQ(lcu.request_count(), 0u);
}

TEST_F(EndOfGameTest, AClientThatIsGoneIsAnHttpError) {
    // A reply that breaks off is reported as a parsing failure, unlike the refused connection
    // below, which is a request failure.
    lcu.route("GET", kBlock, {Reply::json(R"({"a":1})").cut()});
    const std::string cut = answer();
    EXPECT_TRUE(cut.starts_with("error: JSON parsing failed: ")) << cut;
    // a port nobody listens on: the connection is refused
    lcu::LcuConnection gone;
    gone.port = unused_port();
    // Any non-empty password will do; without one the command would return null before trying to
    // connect.
    gone.password = "x";
    set_connection(gone);
    const auto start = std::chrono::steady_clock::now();
    const std::string refused = answer();
    EXPECT_TRUE(refused.starts_with("error: HTTP request failed: ")) << refused;
    EXPECT_GT(refused.size(), std::string("error: HTTP request failed: ").size());
    // Four seconds is below the five-second limit, so a timeout can't pass for a refusal.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s) << "refused at once, not timed out";
}

// The fake accepts the connection and stays silent, so only the command's own time limit can end
// the call. The lower bound shows that it really waited.
TEST_F(EndOfGameTest, NoAnswerWithinFiveSeconds) {
    lcu.hang_after_accept(true);
    const auto start = std::chrono::steady_clock::now();
    const std::string a = answer();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(a.starts_with("error: HTTP request failed: ")) << a;
    EXPECT_GE(took, 4500ms);
    EXPECT_LT(took, 15s);
}

TEST_F(EndOfGameTest, WaitsWhileDiscoveryHoldsTheConnection) {
    // This reply tells the outcomes apart: a command using the old record would return {} instead
    // of null.
    lcu.route("GET", kBlock, {Reply::json("{}")});
    // a writer holds the lock (here longer than discovery's assignments ever do): the command reads the record as
    // the writer leaves it
    std::promise<void> locked;
    // State and promise are passed as parameters, not captured: the lambda object is gone after
    // this statement, while the coroutine goes on running and would be left with dangling
    // captures.
    auto holder = runtime.spawn_future([](state::AppState& s, std::promise<void>& locked) -> Task<void> {
        auto w = co_await s.lcu_connection.write();
        *w = lcu::LcuConnection{};
        locked.set_value();
        // The guard w lives until the coroutine ends, so the lock stays held during the sleep.
        co_await s.riot_client->clock().sleep(std::chrono::milliseconds(300));
    }(*state, locked));
    // The command may start only once the lock is taken; otherwise it could read the live
    // connection first.
    locked.get_future().wait();
    auto call = runtime.spawn_future(commands::get_end_of_game_stats(*state));
    // Still pending after 100 ms, well inside the 300 ms hold, so the command is waiting for the
    // lock.
    EXPECT_EQ(call.wait_for(100ms), std::future_status::timeout);
    holder.get();
    auto r = call.get();
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->is_null());
    EXPECT_EQ(lcu.request_count(), 0u);
}

}  // namespace
}  // namespace tavrix::test
