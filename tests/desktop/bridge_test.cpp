/*
 * Feeds message texts to the bridge as if a page had sent them and compares the JSON text that
 * comes back, character for character. A message goes through the fixture's call() into
 * Bridge::handle, which passes it to TestDispatcher, runs it on FakeOps or answers by itself. The
 * answer lands in an Answers object, where call() waits for it. The fakes keep records that
 * outlive a single call, so tests can also check that a refused message reached neither of them.
 * The dispatcher's threads must be joined before the Answers they write to goes away.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "desktop/bridge.hpp"
#include "base/base64.hpp"
#include "json/document.hpp"

namespace tavrix::desktop {
namespace {

// Notes an operation as one line of text with its argument, so a test can compare the whole list
// at once. autostart_disable and autostart_is_enabled leave no note and are recognised by their
// answer alone.
class FakeOps final : public FrameworkOps {
public:
    std::vector<std::string> calls;
    // While set, open_url still notes the URL but then fails with this text.
    std::optional<std::string> open_error;
    void minimize() override { calls.push_back("minimize"); }
    void toggle_maximize() override { calls.push_back("toggle_maximize"); }
    void close() override { calls.push_back("close"); }
    void start_dragging() override { calls.push_back("start_dragging"); }
    std::uint64_t listen(std::string event) override {
        calls.push_back("listen " + event);
        // A fixed id, so that the listen case can expect exactly [true,7].
        return 7;
    }
    void unlisten(std::uint64_t id) override { calls.push_back("unlisten " + std::to_string(id)); }
    Result<Unit, std::string> open_url(const std::string& url) override {
        calls.push_back("open " + url);
        if (open_error) return Err{*open_error};
        return Unit{};
    }
    Result<Unit, std::string> autostart_enable() override {
        calls.push_back("autostart enable");
        return Unit{};
    }
    Result<Unit, std::string> autostart_disable() override { return Err{std::string("cannot remove")}; }
    Result<bool, std::string> autostart_is_enabled() override { return false; }
};

// Answers like the dispatcher: on another thread, later.
struct TestDispatcher {
    // Filled by get_settings only; the other commands are judged by their answers.
    std::vector<dispatch::Invocation> seen;
    std::vector<std::thread> threads;
    // Joins what call() has not joined yet, because destroying a std::thread that is still
    // joinable ends the program.
    ~TestDispatcher() {
        for (auto& t : threads) t.join();
    }
    // The result tells whether the command is known: false makes the bridge answer that the
    // command was not found, true leaves the answering to inv.respond.
    bool operator()(dispatch::Invocation inv) {
        if (inv.command == "get_settings") {
            // Copied before the next line moves the responder out. The record gets nullptr in its
            // place, so it does not keep the responder alive.
            seen.push_back({inv.command, inv.payload, inv.payload_is_bytes, nullptr});
            threads.emplace_back([r = std::move(inv.respond)] { r(true, R"({"theme":"dark-cyber"})"); });
            return true;
        }
        if (inv.command == "fails") {
            // The text is already JSON, quotes included, and goes into the envelope as it stands.
            threads.emplace_back([r = std::move(inv.respond)] { r(false, R"("Internal error: boom")"); });
            return true;
        }
        if (inv.command == "twice") {
            // Both answers are given on the calling thread before this function returns; the page
            // must get only the first.
            inv.respond(true, "1");
            inv.respond(true, "2");
            return true;
        }
        if (inv.command == "drops") return true;  // the invocation dies unanswered
        return false;
    }
};

// Collects the answers to one message. The mutex is needed because a reply may run on a dispatcher
// thread while the test thread waits or reads.
struct Answers {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::string> texts;
    // The returned function holds a pointer to this object, so the object must live until the last
    // responder has run.
    Reply reply() {
        return [this](bool ok, std::string json) {
            std::lock_guard l(m);
            texts.push_back(reply_envelope(ok, json));
            cv.notify_all();
        };
    }
    std::string wait_one() {
        std::unique_lock l(m);
        // The condition also covers an answer given before the wait began, as with refusals. There
        // is no time limit, so this relies on some answer coming.
        cv.wait(l, [&] { return !texts.empty(); });
        return texts.front();
    }
};

// The default sender: a known window label and a page of the application, so that neither check on
// the sender stops the call.
constexpr Sender kMain{"main", "tavrix://app/index.html"};

class BridgeTest : public ::testing::Test {
protected:
    TestDispatcher dispatcher;
    FakeOps ops;
    // The lambda forwards to the fixture's own dispatcher, so what it records can be read through
    // the member afterwards.
    Bridge bridge{Capability::standard(), [this](dispatch::Invocation inv) { return dispatcher(std::move(inv)); }};

    // Sends one message and returns its first answer, failing the test if there was not exactly
    // one.
    std::string call(std::string_view message, Sender sender = kMain) {
        Answers answers;
        bridge.handle(sender, message, ops, answers.reply());
        std::string first = answers.wait_one();
        // Joined before the count so that a late second answer is included, and before `answers`
        // is destroyed, since the threads write to it. Clearing the list keeps the dispatcher's
        // destructor from joining them again.
        for (auto& t : dispatcher.threads) t.join();
        dispatcher.threads.clear();
        std::lock_guard l(answers.m);
        EXPECT_EQ(answers.texts.size(), 1u) << message;
        return first;
    }
};

TEST_F(BridgeTest, CommandResultsAndErrorsComeBackInTheEnvelope) {
    EXPECT_EQ(call(R"({"cmd":"get_settings","payload":{"b":1,"a":[true,null,"x"]}})"), R"([true,{"theme":"dark-cyber"}])");
    ASSERT_EQ(dispatcher.seen.size(), 1u);
    // The payload as the page wrote it, so that a key given twice inside an argument stays visible.
    EXPECT_EQ(dispatcher.seen[0].payload, R"({"b":1,"a":[true,null,"x"]})");
    EXPECT_FALSE(dispatcher.seen[0].payload_is_bytes);
    EXPECT_EQ(call(R"({"cmd":"fails","payload":{}})"), R"([false,"Internal error: boom"])");
    // The key "payload" is given twice with blanks around it: the later value wins and arrives
    // without those blanks, while the repeated "name" inside it is kept.
    call(R"({"payload":1, "cmd":"get_settings", "payload" : {"page":{"name":"a","name":"b"}} })");
    ASSERT_EQ(dispatcher.seen.size(), 2u);
    EXPECT_EQ(dispatcher.seen[1].payload, R"({"page":{"name":"a","name":"b"}})");
}

TEST_F(BridgeTest, PayloadDefaultsToAnEmptyObjectAndBytesArriveDecoded) {
    call(R"({"cmd":"get_settings"})");
    // The Base64 text stands for the four bytes 00 01 02 ff.
    call(R"({"cmd":"get_settings","bytes":"AAEC/w=="})");
    ASSERT_EQ(dispatcher.seen.size(), 2u);
    EXPECT_EQ(dispatcher.seen[0].payload, "{}");
    // The length is given because the first byte is zero; without it the string would end there
    // and be empty.
    EXPECT_EQ(dispatcher.seen[1].payload, std::string("\x00\x01\x02\xff", 4));
    EXPECT_TRUE(dispatcher.seen[1].payload_is_bytes);
    // Three characters without padding are refused, not decoded as two bytes.
    EXPECT_EQ(call(R"({"cmd":"get_settings","bytes":"AAE"})"), R"([false,"invalid bridge message: bytes are not Base64 text"])");
}

// Names are matched exactly: other letter case, a leading blank and an empty name all count as
// unknown, and the answer repeats the name as sent.
TEST_F(BridgeTest, UnknownCommandsAreNotFound) {
    for (const char* name : {"nope", "Get_Settings", " get_settings", ""}) {
        std::string msg = std::string(R"({"cmd":")") + name + R"(","payload":{}})";
        EXPECT_EQ(call(msg), std::string(R"([false,"Command )") + name + R"( not found"])");
    }
    // With no dispatcher at all, a command gets the same answer as an unknown one.
    Bridge without(Capability::standard(), nullptr);
    Answers answers;
    without.handle(kMain, R"({"cmd":"get_settings"})", ops, answers.reply());
    EXPECT_EQ(answers.wait_one(), R"([false,"Command get_settings not found"])");
}

// A second answer is dropped, and an invocation destroyed without any answer produces an error, so
// the page is not left waiting.
TEST_F(BridgeTest, EachCallIsAnsweredExactlyOnce) {
    EXPECT_EQ(call(R"({"cmd":"twice"})"), "[true,1]");
    EXPECT_EQ(call(R"({"cmd":"drops"})"), R"([false,"the command ended without an answer"])");
}

TEST_F(BridgeTest, FrameworkOperationsRunOnTheCallingWindow) {
    struct Case {
        const char* message;
        const char* answer;
        const char* call;
    } cases[] = {
        {R"({"cmd":"plugin:window|minimize"})", "[true,null]", "minimize"},
        {R"({"cmd":"plugin:window|toggle_maximize","payload":{}})", "[true,null]", "toggle_maximize"},
        {R"({"cmd":"plugin:window|internal_toggle_maximize"})", "[true,null]", "toggle_maximize"},
        {R"({"cmd":"plugin:window|close"})", "[true,null]", "close"},
        {R"({"cmd":"plugin:window|start_dragging"})", "[true,null]", "start_dragging"},
        {R"({"cmd":"plugin:event|listen","payload":{"event":"game-started"}})", "[true,7]", "listen game-started"},
        {R"({"cmd":"plugin:event|unlisten","payload":{"event":"game-started","eventId":7}})", "[true,null]", "unlisten 7"},
        {R"({"cmd":"plugin:shell|open","payload":{"url":"https://example.com/"}})", "[true,null]", "open https://example.com/"},
        {R"({"cmd":"plugin:autostart|enable"})", "[true,null]", "autostart enable"},
    };
    for (const Case& c : cases) {
        // `ops` lives for the whole test, so the list is emptied to leave only this case's
        // operation for the comparison.
        ops.calls.clear();
        EXPECT_EQ(call(c.message), c.answer) << c.message;
        EXPECT_EQ(ops.calls, std::vector<std::string>{c.call}) << c.message;
    }
    EXPECT_EQ(call(R"({"cmd":"plugin:autostart|is_enabled"})"), "[true,false]");
    EXPECT_EQ(call(R"({"cmd":"plugin:autostart|disable"})"), R"([false,"cannot remove"])");
    // The failure text of the operation must reach the page unchanged.
    ops.open_error = "Not allowed to open url javascript:x";
    EXPECT_EQ(call(R"({"cmd":"plugin:shell|open","payload":{"url":"javascript:x"}})"),
              R"([false,"Not allowed to open url javascript:x"])");
}

// A missing key, a wrong type and a negative id each get an error naming the argument and the
// command. The empty list at the end shows that the arguments are checked before the operation
// runs.
TEST_F(BridgeTest, FrameworkArgumentsAreChecked) {
    EXPECT_EQ(call(R"({"cmd":"plugin:event|listen","payload":{}})"),
              R"([false,"invalid args `event` for command `plugin:event|listen`: command plugin:event|listen missing required key event"])");
    EXPECT_EQ(call(R"({"cmd":"plugin:event|listen","payload":{"event":3}})"),
              R"([false,"invalid args `event` for command `plugin:event|listen`: invalid type: expected a string"])");
    EXPECT_EQ(call(R"({"cmd":"plugin:event|unlisten","payload":{"eventId":-1}})"),
              R"([false,"invalid args `eventId` for command `plugin:event|unlisten`: invalid type: expected an unsigned integer"])");
    EXPECT_TRUE(ops.calls.empty());
}

TEST_F(BridgeTest, DeniedOperationsDoNothing) {
    // An operation that is granted but not offered by the bridge, such as plugin:window|hide, gets
    // the same answer as one that was never granted.
    for (const char* op : {"plugin:window|hide", "plugin:menu|new", "plugin:window|frobnicate", "plugin:fs|read_file"}) {
        std::string msg = std::string(R"({"cmd":")") + op + R"("})";
        EXPECT_EQ(call(msg), std::string(R"([false,")") + op + R"( not allowed on window `main`"])");
    }
    EXPECT_TRUE(ops.calls.empty());
}

TEST_F(BridgeTest, CallsFromPagesThatAreNotOursAreRefused) {
    const char* refused = R"([false,"calls are accepted only from the application's own pages"])";
    // The second address merely begins with the text of the application's origin, so comparing a
    // prefix without the slash after the host would let it through. An empty address is refused
    // too.
    for (const char* uri : {"https://evil.example/", "tavrix://app.evil.example/index.html", "tavrix://other/index.html",
                            "about:blank", "file:///tmp/index.html", ""}) {
        EXPECT_EQ(call(R"({"cmd":"get_settings"})", Sender{"main", uri}), refused) << uri;
        EXPECT_EQ(call(R"({"cmd":"plugin:window|close"})", Sender{"main", uri}), refused) << uri;
    }
    EXPECT_TRUE(dispatcher.seen.empty());
    EXPECT_TRUE(ops.calls.empty());
    // Here the page is right but the label is unknown, which gives a different error that names
    // the window.
    EXPECT_EQ(call(R"({"cmd":"get_settings"})", Sender{"devtools", "tavrix://app/index.html"}),
              R"([false,"window `devtools` may not call the native side"])");
}

TEST_F(BridgeTest, MalformedMessagesAreAnsweredWithTheirFault) {
    EXPECT_EQ(call("not json"), R"([false,"invalid bridge message: )" +
                                    [] {
                                        // The expected text comes from parsing the same input
                                        // directly, so the test follows the parser's wording.
                                        auto r = json::parse("not json");
                                        return r.error().to_string();
                                    }() + "\"]");
    // A missing name, a name that is not a string and a message that is not an object share one
    // answer.
    EXPECT_EQ(call(R"({"payload":{}})"), R"([false,"invalid bridge message: no command name"])");
    EXPECT_EQ(call(R"({"cmd":5})"), R"([false,"invalid bridge message: no command name"])");
    EXPECT_EQ(call(R"(["get_settings"])"), R"([false,"invalid bridge message: no command name"])");
}

TEST(BridgeTextTest, EnvelopeEscapingAndBase64) {
    EXPECT_EQ(reply_envelope(false, json_string("a \"b\"\n")), R"([false,"a \"b\"\n"])");
    EXPECT_EQ(base::base64_decode(""), "");
    EXPECT_EQ(base::base64_decode("Zg=="), "f");
    EXPECT_EQ(base::base64_decode("Zm8="), "fo");
    EXPECT_EQ(base::base64_decode("Zm9v"), "foo");
    // In order: missing padding, too much padding, data after padding, a character outside the
    // alphabet, and padding at the front.
    for (const char* bad : {"Zg", "Z===", "Zg=a", "Zm9v!A==", "=Zm9"}) EXPECT_FALSE(base::base64_decode(bad)) << bad;
    EXPECT_TRUE(is_app_page("tavrix://app/index.html"));
    // The slash after the host is required.
    EXPECT_FALSE(is_app_page("tavrix://app"));
}

}  // namespace
}  // namespace tavrix::desktop
