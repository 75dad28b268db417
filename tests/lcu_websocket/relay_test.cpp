// The League client event relay: the message rules, one session against the fake League client's WebSocket, and
// the task's pauses.
#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

#include "base/base64.hpp"
#include "json/document.hpp"
#include "lcu_websocket/relay.hpp"
#include "logging/log.hpp"
#include "support/lcu_fixture.hpp"
#include "support/read_bound.hpp"
#include "support/recording_app.hpp"

namespace tavrix {
namespace {

using namespace std::chrono_literals;
using test::RecordingApp;
using test::WsFrame;
namespace ws = lcu_websocket;

// The log lines without their time stamps.
std::vector<std::string> log_lines(const log::Capture& cap) {
    std::vector<std::string> out;
    for (const auto& l : cap.lines()) {
        // A line too short to reach that column is kept whole, so an unexpected line shows up in
        // the comparison instead of vanishing.
        const std::size_t level = l.find_first_not_of(' ', 27);  // after the time stamp and the level's padding
        out.push_back(level == std::string::npos ? l : l.substr(level));
    }
    return out;
}

// One text message of the League client: the events it gives the pages and the log lines it writes.
struct MessageCase {
    // The whole message as it comes off the socket, before any parsing.
    std::string text;
    // Each as the event's name, a blank and its payload in compact JSON.
    std::vector<std::string> events;
    std::vector<std::string> logs;
};

// Hands each case's text to the relay's message rule (with the connection's password) and checks both.
void expect_messages(const std::vector<MessageCase>& cases, std::string_view password = {}) {
    for (const auto& c : cases) {
        // A new app and a new capture for each case, so that events or lines of one cannot satisfy
        // the next. The filter lets TRACE through because topics without a rule are reported at
        // that level.
        RecordingApp app;
        log::Capture cap(*log::Filter::parse("tavrix=trace"), false);
        ws::handle_text_message(c.text, app, password);
        EXPECT_EQ(app.take(), c.events) << c.text;
        EXPECT_EQ(log_lines(cap), c.logs) << c.text;
    }
}

TEST(LcuRelayMessages, SubscribeMessages) {
    const std::vector<std::string> want = {
        R"([5,"OnJsonApiEvent_lol-champ-select_v1_session"])",
        R"([5,"OnJsonApiEvent_lol-gameflow_v1_gameflow-phase"])",
        R"([5,"OnJsonApiEvent_lol-end-of-game_v1_eog-stats-block"])",
    };
    // The lengths are written out as a second check on the expected texts themselves: a slip made
    // both there and in the topic constant would still change a count.
    const std::size_t lengths[] = {48, 51, 55};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(ws::subscribe_message(ws::kTopics[i]), want[i]);
        EXPECT_EQ(want[i].size(), lengths[i]);
    }
}

// An event is an array whose first element is the integer 8, followed by a topic and a payload.
// The gameflow topic passes on the string in the payload's data member; the other two pass on the
// whole payload.
TEST(LcuRelayMessages, EventRules) {
    const std::string gameflow = std::string(ws::kGameflowTopic);
    const std::string champ = std::string(ws::kChampSelectTopic);
    const std::string eog = std::string(ws::kEndOfGameTopic);
    // The payload is parsed and written anew: 1.50 leaves as 1.5 and the keys come out sorted.
    // Elements after the third are ignored, while 8.0, 8e0 and "8" do not count as 8. A topic that
    // is not a string is reported as an empty one, and text after the array makes the message no
    // JSON at all. The phase is quoted in the event but bare in the log.
    expect_messages({
        {R"([8,")" + gameflow + R"(",{"data":"ChampSelect","eventType":"Update","uri":"/x"}])",
         {R"(lcu-gameflow-phase "ChampSelect")"},
         {"DEBUG tavrix::lcu_websocket: Gameflow phase change phase=ChampSelect"}},
        {R"([8,")" + gameflow + R"(",{"data":null}])", {}, {}},
        {R"([8,")" + gameflow + R"(",{"data":5}])", {}, {}},
        {R"([8,")" + gameflow + R"(",{"data":{"a":1}}])", {}, {}},
        {R"([8,")" + gameflow + R"(",{"uri":"/x"}])", {}, {}},
        {R"([8,")" + gameflow + R"(","ChampSelect"])", {}, {}},
        {R"([8,")" + gameflow + R"(",{"data":"say \"hi\""}])",
         {R"(lcu-gameflow-phase "say \"hi\"")"},
         {R"(DEBUG tavrix::lcu_websocket: Gameflow phase change phase=say "hi")"}},
        {R"([8,")" + champ + R"(",null])", {"lcu-champ-select null"},
         {"DEBUG tavrix::lcu_websocket: Champ select event received"}},
        {R"( [8 , ")" + champ + R"(" , {"z":1.50,"a":[1,2]} , "extra", 9] )", {R"(lcu-champ-select {"a":[1,2],"z":1.5})"},
         {"DEBUG tavrix::lcu_websocket: Champ select event received"}},
        {R"([8,")" + eog + R"(",{"gameId":1}])", {R"(lcu-end-of-game {"gameId":1})"},
         {"DEBUG tavrix::lcu_websocket: End-of-game stats received"}},
        {R"([8.0,")" + champ + R"(",{}])", {}, {}},
        {R"([8e0,")" + champ + R"(",{}])", {}, {}},
        {R"([5,")" + champ + R"(",{}])", {}, {}},
        {R"(["8",")" + champ + R"(",{}])", {}, {}},
        {R"([8,")" + champ + R"("])", {}, {}},  // two elements
        {R"({"0":8})", {}, {}},
        {"not json", {}, {}},
        {R"([8,")" + champ + R"(",{}] x)", {}, {}},
        {R"([8,7,{}])", {}, {"TRACE tavrix::lcu_websocket: Unhandled LCU WebSocket event topic="}},
        {R"([8,"OnJsonApiEvent_LOL-champ-select_v1_session",{}])", {},
         {"TRACE tavrix::lcu_websocket: Unhandled LCU WebSocket event topic=OnJsonApiEvent_LOL-champ-select_v1_session"}},
        {R"([8,"OnJsonApiEvent",{}])", {}, {"TRACE tavrix::lcu_websocket: Unhandled LCU WebSocket event topic=OnJsonApiEvent"}},
    });
}

TEST(LcuRelayMessages, TheConnectionsPasswordIsMaskedInEvents) {
    // The slash matters: JSON may write it as \/, so a search in the raw message would miss the
    // password and the masking has to work on the decoded strings.
    const std::string password = "pw-1/x";
    // The form in which the password travels in the Authorization header; it is masked like the
    // password itself.
    const std::string credential = base::base64_encode("riot:" + password);
    const std::string gameflow = std::string(ws::kGameflowTopic);
    const std::string champ = std::string(ws::kChampSelectTopic);
    // Member names are masked as well as values. The masked name comes first in the output because
    // '[' sorts before 'a'.
    expect_messages({
        {R"([8,")" + gameflow + R"(",{"data":"pw-1\/x"}])", {R"(lcu-gameflow-phase "[redacted]")"},
         {"DEBUG tavrix::lcu_websocket: Gameflow phase change phase=[redacted]"}},
        {R"([8,")" + champ + R"(",{"a":["Basic )" + credential + R"("],")" + password + R"(":{"b":"x pw-1/x"},"n":1}])",
         {R"(lcu-champ-select {"[redacted]":{"b":"x [redacted]"},"a":["Basic [redacted]"],"n":1})"},
         {"DEBUG tavrix::lcu_websocket: Champ select event received"}},
    }, password);
}

TEST(LcuRelayMessages, APasswordInsideATopicsNameStillLetsTheEventThrough) {
    // Every topic holds an "e": the events still arrive, with only their texts masked.
    const std::string password = "e";
    // ReadyCheck holds two of the letter and gets two marks, and "see" gets two side by side. The
    // comparison is by case: the capital E in OnJsonApiEvent stays and the small one is masked.
    // The event names and the fixed words of the log line are left alone.
    expect_messages({
        {R"([8,")" + std::string(ws::kGameflowTopic) + R"(",{"data":"Lobby"}])",
         {R"(lcu-gameflow-phase "Lobby")"},
         {"DEBUG tavrix::lcu_websocket: Gameflow phase change phase=Lobby"}},
        {R"([8,")" + std::string(ws::kGameflowTopic) + R"(",{"data":"ReadyCheck"}])",
         {R"(lcu-gameflow-phase "R[redacted]adyCh[redacted]ck")"},
         {"DEBUG tavrix::lcu_websocket: Gameflow phase change phase=R[redacted]adyCh[redacted]ck"}},
        {R"([8,")" + std::string(ws::kChampSelectTopic) + R"(",{"data":{"x":"see"}}])",
         {R"(lcu-champ-select {"data":{"x":"s[redacted][redacted]"}})"},
         {"DEBUG tavrix::lcu_websocket: Champ select event received"}},
        {R"([8,")" + std::string(ws::kEndOfGameTopic) + R"(",{"id":1}])", {R"(lcu-end-of-game {"id":1})"},
         {"DEBUG tavrix::lcu_websocket: End-of-game stats received"}},
        {R"([8,"OnJsonApiEvent",{}])", {},
         {"TRACE tavrix::lcu_websocket: Unhandled LCU WebSocket event topic=OnJsonApiEv[redacted]nt"}},
    }, password);
}

TEST(LcuRelayMessages, AFailedEmissionIsIgnored) {
    test::FailingApp app;
    log::Capture cap(*log::Filter::parse("tavrix=trace"), false);
    for (const std::string& text : {R"([8,")" + std::string(ws::kChampSelectTopic) + R"(",{}])",
                                    R"([8,")" + std::string(ws::kGameflowTopic) + R"(",{"data":"Lobby"}])",
                                    R"([8,")" + std::string(ws::kEndOfGameTopic) + R"(",{}])"})
        EXPECT_NO_THROW(ws::handle_text_message(text, app)) << text;
    // One attempt per event: a failed emission is neither repeated nor does it keep the next
    // message from being handled. The log lines below come out as they do with a working app.
    EXPECT_EQ(app.emits, 3);
    EXPECT_EQ(log_lines(cap), (std::vector<std::string>{"DEBUG tavrix::lcu_websocket: Champ select event received",
                                                        "DEBUG tavrix::lcu_websocket: Gameflow phase change phase=Lobby",
                                                        "DEBUG tavrix::lcu_websocket: End-of-game stats received"}));
}

class LcuRelaySessionTest : public test::LcuFixture {
protected:
    // Runs one session to its end and blocks the test until then, so the app and the fake can be
    // read right after it. The password is a parameter so that a test can give a wrong one.
    Result<Unit, std::string> session(std::string password, ws::SessionOptions options = {}) {
        return run(ws::run_lcu_websocket_session(lcu.port(), std::move(password), app, options));
    }
    RecordingApp app;
};

TEST_F(LcuRelaySessionTest, HandshakeSubscriptionsAndEvents) {
    const std::string gameflow = std::string(ws::kGameflowTopic);
    // The binary frame holds a valid event, yet it must give neither an event nor a log line. The
    // ping sits between events to show that the reading goes on after it.
    lcu.ws_script({
        WsFrame::text(R"([8,")" + gameflow + R"(",{"data":"Lobby"}])"),
        WsFrame::binary(R"([8,")" + gameflow + R"(",{"data":"Binary"}])"),
        WsFrame::ping("are you there"),
        WsFrame::text(R"([8,"OnJsonApiEvent_lol-lobby_v2_lobby",{}])"),
        WsFrame::text(R"([8,")" + std::string(ws::kChampSelectTopic) + R"(",{"timer":{"phase":"PLANNING"}}])"),
        WsFrame::text(R"([8,")" + gameflow + R"(",{"data":"ChampSelect"}])"),
        WsFrame::close(),
    });
    log::Capture cap(*log::Filter::parse("tavrix=trace"), false);
    auto r = session(lcu.password());
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(app.take(), (std::vector<std::string>{R"(lcu-gameflow-phase "Lobby")",
                                                    R"(lcu-champ-select {"timer":{"phase":"PLANNING"}})",
                                                    R"(lcu-gameflow-phase "ChampSelect")"}));

    auto sessions = lcu.ws_sessions();
    ASSERT_EQ(sessions.size(), 1u);
    const auto& s = sessions[0];
    // The record has the three subscriptions in the order of the topics and nothing besides, so
    // the pong is not among the received texts.
    EXPECT_EQ(s.received, (std::vector<std::string>{ws::subscribe_message(ws::kTopics[0]),
                                                     ws::subscribe_message(ws::kTopics[1]),
                                                     ws::subscribe_message(ws::kTopics[2])}));
    const auto& up = s.upgrade;
    EXPECT_EQ(up.method, "GET");
    EXPECT_EQ(up.target, "/");
    EXPECT_EQ(up.headers.get("Authorization"),
              std::optional<std::string_view>("Basic " + base::base64_encode("riot:" + lcu.password())));
    EXPECT_EQ(up.headers.get("Host"), std::optional<std::string_view>("127.0.0.1:" + std::to_string(lcu.port())));
    EXPECT_TRUE(http::iequals(*up.headers.get("Connection"), "upgrade"));
    EXPECT_TRUE(http::iequals(*up.headers.get("Upgrade"), "websocket"));
    EXPECT_EQ(up.headers.get("Sec-WebSocket-Version"), std::optional<std::string_view>("13"));
    // Stops here when the header is missing, as the next line dereferences it.
    ASSERT_TRUE(up.headers.get("Sec-WebSocket-Key"));
    // Copied into a string of its own: `sessions` is assigned anew further down, and a view into
    // the old list would dangle.
    const std::string key(*up.headers.get("Sec-WebSocket-Key"));
    // 16 bytes take six groups of four base64 characters, padding included: 24.
    EXPECT_EQ(key.size(), 24u);
    EXPECT_EQ(base::base64_decode(key).value_or("").size(), 16u);
    // Authorization, Host, Connection, Upgrade and the two Sec-WebSocket headers checked above.
    EXPECT_EQ(up.headers.size(), 6u);  // nothing else: no user agent, origin or subprotocol

    const auto lines = log_lines(cap);
    // The whole log in order: the connection, one line per subscription, then the messages as they
    // were scripted. The binary frame and the ping leave no line.
    const std::vector<std::string> want = {
        "INFO tavrix::lcu_websocket: LCU WebSocket connected, subscribing to events",
        "DEBUG tavrix::lcu_websocket: Subscribed to LCU event topic=OnJsonApiEvent_lol-champ-select_v1_session",
        "DEBUG tavrix::lcu_websocket: Subscribed to LCU event topic=OnJsonApiEvent_lol-gameflow_v1_gameflow-phase",
        "DEBUG tavrix::lcu_websocket: Subscribed to LCU event topic=OnJsonApiEvent_lol-end-of-game_v1_eog-stats-block",
        "DEBUG tavrix::lcu_websocket: Gameflow phase change phase=Lobby",
        "TRACE tavrix::lcu_websocket: Unhandled LCU WebSocket event topic=OnJsonApiEvent_lol-lobby_v2_lobby",
        "DEBUG tavrix::lcu_websocket: Champ select event received",
        "DEBUG tavrix::lcu_websocket: Gameflow phase change phase=ChampSelect",
        "INFO tavrix::lcu_websocket: LCU WebSocket received close frame",
    };
    EXPECT_EQ(lines, want);
    // Checked at TRACE, the most detailed level captured here, and for both the password and its
    // encoded form.
    EXPECT_EQ(cap.text().find(lcu.password()), std::string::npos);
    EXPECT_EQ(cap.text().find(base::base64_encode("riot:" + lcu.password())), std::string::npos);

    // A new session: a new key, the subscriptions again.
    ASSERT_TRUE(session(lcu.password()).ok());
    sessions = lcu.ws_sessions();
    ASSERT_EQ(sessions.size(), 2u);
    // The key must belong to the session and not to the process: one made once and reused would
    // still pass all checks of the first session.
    EXPECT_NE(sessions[1].upgrade.headers.get("Sec-WebSocket-Key"), std::optional<std::string_view>(key));
    EXPECT_EQ(sessions[1].received.size(), 3u);
}

// The peer goes away without a close frame. That still counts as success, and the event read
// before it has been passed on.
TEST_F(LcuRelaySessionTest, TheEndOfTheStreamEndsTheSessionAsSuccess) {
    lcu.ws_script({WsFrame::text(R"([8,")" + std::string(ws::kEndOfGameTopic) + R"(",{"a":1}])"), WsFrame::drop()});
    log::Capture cap(*log::Filter::parse("tavrix=info"), false);
    auto r = session(lcu.password());
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(app.take(), (std::vector<std::string>{R"(lcu-end-of-game {"a":1})"}));
    for (const auto& l : log_lines(cap)) {
        EXPECT_EQ(l.find("close frame"), std::string::npos) << l;
        EXPECT_EQ(l.find("read error"), std::string::npos) << l;  // a dropped TLS stream is its end
    }
}

// In the raw frame 0x83 is a final frame with opcode 3 and 0x00 an empty payload. The string is
// given its length of 2, since a plain C string would end at the zero byte.
TEST_F(LcuRelaySessionTest, AReadErrorIsLoggedAndEndsTheSessionAsSuccess) {
    // A frame with a reserved opcode (3) after one event: the client's read fails.
    lcu.ws_script({WsFrame::text(R"([8,")" + std::string(ws::kGameflowTopic) + R"(",{"data":"Lobby"}])"),
                   WsFrame::raw(std::string("\x83\x00", 2))});
    log::Capture cap(*log::Filter::parse("tavrix=info"), false);
    auto r = session(lcu.password());
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(app.take(), (std::vector<std::string>{R"(lcu-gameflow-phase "Lobby")"}));
    const auto lines = log_lines(cap);
    // At INFO the event's DEBUG line is filtered out, which leaves the connection line and the
    // warning.
    ASSERT_EQ(lines.size(), 2u) << cap.text();
    EXPECT_EQ(lines[0], "INFO tavrix::lcu_websocket: LCU WebSocket connected, subscribing to events");
    EXPECT_EQ(lines[1].rfind("WARN tavrix::lcu_websocket: LCU WebSocket read error error=", 0), 0u) << lines[1];
    // Longer than the prefix alone, so the warning names a reason without the test fixing its
    // wording.
    EXPECT_GT(lines[1].size(), std::string("WARN tavrix::lcu_websocket: LCU WebSocket read error error=").size());
}

TEST_F(LcuRelaySessionTest, TheEndIsLoggedAlsoWhenThePeerDropsTcpWithoutCloseNotify) {
    const std::string lobby = R"([8,")" + std::string(ws::kGameflowTopic) + R"(",{"data":"Lobby"}])";
    const std::string close_frame("\x88\x02\x03\xE8", 4);   // normal closure, unmasked as a server sends it
    // 0xC3 opens a two-byte character, but 0x28 is no continuation byte, so the text is invalid at
    // its second byte.
    const std::string not_utf8("\x81\x02\xC3\x28", 4);     // a text frame whose bytes are not UTF-8
    const std::string closed = "INFO tavrix::lcu_websocket: LCU WebSocket received close frame";
    const std::string read_error = "WARN tavrix::lcu_websocket: LCU WebSocket read error error=";
    struct Case {
        const char* name;
        std::vector<WsFrame> script;
        std::string line;  // the session's last line (a prefix)
    };
    // Each ending comes with different behaviour of the peer afterwards: TCP closed at once, a
    // proper TLS close, or closed after the client's answer was read. What the session met first
    // must decide the log line, not a later failure to answer or to shut down.
    const Case cases[] = {
        {"close frame, then TCP closed", {WsFrame::text(lobby), WsFrame::raw(close_frame), WsFrame::drop()}, closed},
        {"close frame with close_notify", {WsFrame::text(lobby), WsFrame::close()}, closed},
        {"text not UTF-8, then TCP closed", {WsFrame::text(lobby), WsFrame::raw(not_utf8), WsFrame::drop()}, read_error},
        {"text not UTF-8, the peer closing properly", {WsFrame::text(lobby), WsFrame::raw(not_utf8)}, read_error},
        {"close frame, the answer read, then TCP closed",
         {WsFrame::text(lobby), WsFrame::raw(close_frame), WsFrame::read_then_drop()}, closed},
        {"text not UTF-8, the answer read, then TCP closed",
         {WsFrame::text(lobby), WsFrame::raw(not_utf8), WsFrame::read_then_drop()}, read_error},
    };
    for (const Case& c : cases) {
        // Replaces the script of the previous case before the new session connects.
        lcu.ws_script(c.script);
        log::Capture cap(*log::Filter::parse("tavrix=info"), false);
        auto r = session(lcu.password());
        ASSERT_TRUE(r.ok()) << c.name << ": " << r.error();
        EXPECT_EQ(app.take(), (std::vector<std::string>{R"(lcu-gameflow-phase "Lobby")"})) << c.name;
        const auto lines = log_lines(cap);
        // Exactly two lines, so a close frame is not followed by a read error from the connection
        // that broke afterwards, nor a read error by a close line.
        ASSERT_EQ(lines.size(), 2u) << c.name << "\n" << cap.text();
        EXPECT_EQ(lines[0], "INFO tavrix::lcu_websocket: LCU WebSocket connected, subscribing to events");
        EXPECT_EQ(lines[1].rfind(c.line, 0), 0u) << c.name << ": " << lines[1];
        // The close line is complete as it stands; only the read error has a reason after its
        // prefix, which must not be empty.
        if (c.line == read_error) {
            EXPECT_GT(lines[1].size(), read_error.size()) << c.name;
        }
    }
}

// An end-of-game event of about `size` bytes: compact, keys in byte order, so that its payload is written back as
// it came.
std::string end_of_game_block(std::size_t size) {
    std::string players;
    // One player takes more than 100 bytes, so the loop stops at most about one player past the
    // wanted size.
    for (int i = 0; players.size() + 64 < size; ++i) {
        if (!players.empty()) players += ',';
        // The keys must stay sorted (championId, items, name, stats, and ASSISTS before KILLS),
        // because the relay writes them in that order and the test compares the payload as text.
        players += R"({"championId":)" + std::to_string(i % 170) + R"(,"items":[3006,3031,3046,3072,3094,3139],)" +
                   R"("name":"Player )" + std::to_string(i) + R"(","stats":{"ASSISTS":)" + std::to_string(i % 31) +
                   R"(,"KILLS":)" + std::to_string(i % 17) + "}}";
    }
    return R"({"gameId":7001,"players":[)" + players + "]}";
}

TEST_F(LcuRelaySessionTest, AMessageAbove4MiBIsAReadError) {
    constexpr std::size_t kBound = std::size_t{4} << 20;
    // What precedes the payload in an end-of-game message; its length is used below to cut the
    // payload out again.
    const std::string eog = R"([8,")" + std::string(ws::kEndOfGameTopic) + R"(",)";
    const std::string big = end_of_game_block(1'300'000);
    // A message of exactly `total` bytes: an event whose text member fills it up.
    const auto padded = [&](std::size_t total) {
        // The filler takes what head and tail leave of the total, so total must not be smaller
        // than the two together.
        const std::string head = eog + R"({"pad":")";
        const std::string tail = R"("}])";
        return head + std::string(total - head.size() - tail.size(), 'x') + tail;
    };
    const std::string at_bound = padded(kBound);
    // An ordinary large block first, then a message of exactly 4194304 bytes, then one a byte
    // longer. The gameflow event behind it shows whether the session reads on after the refusal.
    lcu.ws_script({WsFrame::text(eog + big + "]"), WsFrame::text(at_bound), WsFrame::text(padded(kBound + 1)),
                   WsFrame::text(R"([8,")" + std::string(ws::kGameflowTopic) + R"(",{"data":"Lobby"}])"),
                   WsFrame::close()});
    log::Capture cap(*log::Filter::parse("tavrix=info"), false);
    auto r = session(lcu.password());
    ASSERT_TRUE(r.ok()) << r.error();
    const auto events = app.take();
    ASSERT_EQ(events.size(), 2u);  // the message past the bound ends the session: the last event never comes
    EXPECT_GE(big.size(), 1'300'000u);
    EXPECT_EQ(events[0], "lcu-end-of-game " + big);
    // The payload is the message without the prefix and without the closing bracket of the array,
    // hence the 1.
    EXPECT_EQ(events[1], "lcu-end-of-game " + at_bound.substr(eog.size(), at_bound.size() - eog.size() - 1));
    const auto lines = log_lines(cap);
    ASSERT_EQ(lines.size(), 2u) << cap.text();
    EXPECT_EQ(lines[1].rfind("WARN tavrix::lcu_websocket: LCU WebSocket read error error=", 0), 0u) << lines[1];
    // Ties the relay's own constant to the number the messages were built with.
    EXPECT_EQ(ws::kMaxEventBytes, kBound);
}

TEST_F(LcuRelaySessionTest, AMessageWhoseDocumentPassesItsBoundIsAReadError) {
    // an end-of-game block of empty objects: the largest document the relay takes is passed on, one more ends the
    // session with the reader's failure
    const std::string eog = R"([8,")" + std::string(ws::kEndOfGameTopic) + R"(",)";
    const auto message = [&](std::size_t n) { return test::repeated_items(eog + R"({"teams":[)", n, "{}", "]}]"); };
    // The largest count whose message still parses within the document bound. It is searched for
    // with the parser itself, because the memory taken per element is not written down here.
    const std::size_t most = test::most_items(ws::kMaxEventDocumentBytes, [&](std::size_t n, std::size_t limit) {
        return json::parse(message(n), limit).ok();
    });
    // Guards the search: a tiny result would mean that the fixed parts of the message met the
    // limit and not the repeated objects.
    ASSERT_GT(most, 1000u);
    // An empty object and its comma take three bytes, so this keeps the message below the byte
    // bound of the socket. Otherwise the size of the message would be refused before the size of
    // its document.
    ASSERT_LT(most, ws::kMaxEventBytes / 3);
    ASSERT_TRUE(json::parse(message(most), ws::kMaxEventDocumentBytes).ok());
    // Together with the line above it pins the edge between two neighbouring counts.
    ASSERT_FALSE(json::parse(message(most + 1), ws::kMaxEventDocumentBytes).ok());
    {
        RecordingApp direct;
        // An empty optional means the message was dealt with; a refused one returns the reason as
        // text. The rule is tried directly first, so a failure in the session below can be told
        // from one in the rule.
        EXPECT_EQ(ws::handle_text_message(message(most), direct), std::nullopt);
        EXPECT_EQ(direct.take().size(), 1u);
        auto refused = ws::handle_text_message(message(most + 1), direct);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->rfind("record larger than " + std::to_string(ws::kMaxEventDocumentBytes) +
                                     " bytes in memory at line 1 column ",
                                 0),
                  0u)
            << *refused;
        // The refused message gives no event, not even a partial one.
        EXPECT_TRUE(direct.take().empty());
    }
    lcu.ws_script({WsFrame::text(message(most)), WsFrame::text(message(most + 1)),
                   WsFrame::text(R"([8,")" + std::string(ws::kGameflowTopic) + R"(",{"data":"Lobby"}])"),
                   WsFrame::close()});
    log::Capture cap(*log::Filter::parse("tavrix=info"), false);
    auto r = session(lcu.password());
    ASSERT_TRUE(r.ok()) << r.error();
    const auto events = app.take();
    ASSERT_EQ(events.size(), 1u);  // the event after the refused message never comes
    // The size of the event's name and blank, plus the message less its prefix and closing
    // bracket. Sizes are compared so that a failure does not print the whole block.
    EXPECT_EQ(events[0].size(), std::string("lcu-end-of-game ").size() + message(most).size() - eog.size() - 1);
    const auto lines = log_lines(cap);
    ASSERT_EQ(lines.size(), 2u) << cap.text();
    // The reason that the message rule returned reaches the log word for word as the read error.
    EXPECT_EQ(lines[1].rfind("WARN tavrix::lcu_websocket: LCU WebSocket read error error=record larger than " +
                                 std::to_string(ws::kMaxEventDocumentBytes) + " bytes in memory at line 1 column ",
                             0),
              0u)
        << lines[1];
}

TEST_F(LcuRelaySessionTest, SetupFailuresAreErrors) {
    auto wrong = session("not-the-password");
    ASSERT_FALSE(wrong.ok());
    EXPECT_FALSE(wrong.error().empty());
    // The fake counted one refused upgrade and began no session, so the failure comes from the
    // password and there was no second try.
    EXPECT_EQ(lcu.unauthorized(), 1u);
    EXPECT_TRUE(lcu.ws_sessions().empty());

    std::uint16_t closed = 0;
    {
        // The fake lives just long enough to give a port that was free; after the block nothing
        // listens there.
        test::FakeLeagueClient gone;
        closed = gone.port();
    }
    auto refused = run(ws::run_lcu_websocket_session(closed, "pw", app));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), std::system_category().message(ECONNREFUSED));  // refused, not timed out

    // The connection is accepted but TLS gets no answer, so the time limit alone can end the
    // attempt.
    lcu.hang_after_accept(true);
    const auto start = std::chrono::steady_clock::now();
    ws::SessionOptions quick;
    quick.setup_timeout = 300ms;
    auto hung = session(lcu.password(), quick);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(hung.ok());
    // A lower bound as well, because a session that failed at once for some other reason would
    // also be an error. The upper one is wide to allow for a slow machine.
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 5s);
    EXPECT_TRUE(app.take().empty());
}

TEST_F(LcuRelaySessionTest, AHandshakeThatNeverAnswersIsBounded) {
    // TLS completes, the upgrade is read, no answer comes: the opening handshake's share of the budget ends it.
    lcu.ws_hold_upgrade(true);
    ws::SessionOptions quick;
    quick.setup_timeout = 400ms;
    const auto start = std::chrono::steady_clock::now();
    auto r = session(lcu.password(), quick);
    EXPECT_FALSE(r.ok());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);  // far below the 24 hours the server would wait
    // Shows that TLS was through and the request had arrived, so the limit ended the wait for the
    // answer and not an earlier step.
    ASSERT_EQ(lcu.ws_sessions().size(), 1u);  // the upgrade arrived
}

// Runs the relay's endless loop in the background against a clock that moves when the test
// advances it. The pauses of seconds are thus checked exactly and take no real time.
class LcuRelayTaskTest : public test::LcuFixture {
protected:
    // Ends a relay loop parked on the clock (it would keep the clock, and itself, alive).
    ~LcuRelayTaskTest() override { clock->drop_sleepers(); }
    std::shared_ptr<rt::ManualClock> clock = std::make_shared<rt::ManualClock>();
    // Shared, because the loop runs on in the runtime and holds the app beyond a single statement
    // of the test.
    std::shared_ptr<RecordingApp> app = std::make_shared<RecordingApp>();
};

TEST_F(LcuRelayTaskTest, WaitsForPortAndPasswordThenPausesAfterEachSession) {
    // A port but no password: the state in which the relay must wait and not connect.
    lcu::LcuConnection only_port;
    only_port.port = lcu.port();
    only_port.connected = true;
    set_connection(only_port);
    lcu.ws_script({WsFrame::text(R"([8,")" + std::string(ws::kGameflowTopic) + R"(",{"data":"Lobby"}])"),
                   WsFrame::close()});
    log::Capture cap(*log::Filter::parse("tavrix=info"), false);
    ws::RelayOptions options;
    options.clock = clock;
    runtime.spawn(ws::run_lcu_websocket(state, app, options));
    // Waits until the loop is parked on the clock. Without it the list of pauses could be read too
    // early, or the advance below could come before there is a sleeper to wake.
    ASSERT_TRUE(clock->wait_for_sleepers(1));
    EXPECT_EQ(clock->sleeps(), (std::vector<rt::Clock::duration>{3s}));

    // No lock is held through the pause: a writer goes at once, and the relay sees its write after the pause.
    auto writer = runtime.spawn_future([](state::AppState& s, std::uint16_t port, std::string pw) -> Task<void> {
        // The guard is held until the coroutine ends, so the port and the password become visible
        // to the relay together.
        auto w = co_await s.lcu_connection.write();
        w->port = port;
        w->password = pw;
    }(*state, lcu.port(), lcu.password()));
    // With the clock standing still the relay cannot leave its pause, so a writer that finishes
    // now did not have to wait for it.
    EXPECT_EQ(writer.wait_for(100ms), std::future_status::ready);
    writer.get();
    EXPECT_EQ(lcu.connections(), 0u);  // nothing was tried without a password
    EXPECT_EQ(clock->sleeps(), (std::vector<rt::Clock::duration>{3s}));
    // Ends the pause; the loop then reads the connection again, finds both values and runs a
    // session.
    clock->advance(3s);

    ASSERT_TRUE(clock->wait_for_sleepers(1));  // the session, then its pause
    // 3 seconds while something is missing, 5 seconds after a session, even one that ended well.
    EXPECT_EQ(clock->sleeps(), (std::vector<rt::Clock::duration>{3s, 5s}));
    EXPECT_EQ(clock->sleeps().back(), 5s);
    EXPECT_EQ(app->take(), (std::vector<std::string>{R"(lcu-gameflow-phase "Lobby")"}));
    auto lines = log_lines(cap);
    // Connecting, connected, close frame, closed normally. The first pause left no line at this
    // level.
    ASSERT_EQ(lines.size(), 4u) << cap.text();
    EXPECT_EQ(lines[0], "INFO tavrix::lcu_websocket: Connecting to LCU WebSocket port=" + std::to_string(lcu.port()));
    EXPECT_EQ(lines[3], "INFO tavrix::lcu_websocket: LCU WebSocket connection closed normally");

    // A wrong password: the handshake fails, WARN, 5 seconds, and again.
    lcu.set_password("changed");
    clock->advance(5s);
    ASSERT_TRUE(clock->wait_for_sleepers(1));
    lines = log_lines(cap);
    // The four lines of the first session, then the connecting line and the warning of the second.
    // No connected line comes between them.
    ASSERT_EQ(lines.size(), 6u) << cap.text();
    EXPECT_EQ(lines[5].rfind("WARN tavrix::lcu_websocket: LCU WebSocket error error=", 0), 0u) << lines[5];
    EXPECT_EQ(clock->sleeps().back(), 5s);
    // One refusal after one pause: the failed attempt is followed by the wait and not by an
    // immediate retry.
    EXPECT_EQ(lcu.unauthorized(), 1u);
}

}  // namespace
}  // namespace tavrix
