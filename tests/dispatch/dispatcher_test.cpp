/*
 * Runs small coroutine bodies through a Dispatcher and compares each answer's success flag and
 * JSON text with the expected ones. A call enters by name with a raw payload; the bound row reads
 * the payload's keys into the body's parameters, adds the state and the application handle where
 * the body takes them, and the result or refusal comes back through the invocation's callback.
 * Bodies that take the state are refused until one has been managed. Each test has its own
 * Harness, while the concurrency test also drives a manual clock through a global that the slow
 * body reads.
 */
#include "dispatch/dispatcher.hpp"

#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "json/document.hpp"

namespace tavrix::dispatch {
namespace {

using namespace std::chrono_literals;

// An application handle without windows. Commands on it are recorded as lines of text in the order
// they arrive, and queries are answered inside the call, with false or with nothing, so a body
// that waits for one is not held up.
class RecordingApp final : public host::AppHandle {
public:
    void emit(std::string_view event, std::string payload) override { add("event " + std::string(event) + " " + payload); }
    void build_window(host::WindowOptions o, std::function<void(std::optional<std::string>)> done) override {
        add("build " + o.label);
        done(std::nullopt);
    }
    void window_exists(std::string_view label, std::function<void(bool)> done) override {
        add("exists " + std::string(label));
        done(false);
    }
    void window_visible(std::string_view, std::function<void(std::optional<bool>)> done) override { done(std::nullopt); }
    void window_scale_factor(std::string_view, std::function<void(std::optional<double>)> done) override {
        done(std::nullopt);
    }
    void window_outer_position(std::string_view, std::function<void(std::optional<host::Position>)> done) override {
        done(std::nullopt);
    }
    void window_inner_size(std::string_view, std::function<void(std::optional<host::Size>)> done) override {
        done(std::nullopt);
    }
    void show_window(std::string_view label) override { add("show " + std::string(label)); }
    void hide_window(std::string_view label) override { add("hide " + std::string(label)); }
    void close_window(std::string_view label) override { add("close " + std::string(label)); }
    void exit(int code) override { add("exit " + std::to_string(code)); }

    // Returns a copy made under the lock, because bodies may record on a runtime thread while the
    // test reads.
    std::vector<std::string> calls() {
        std::lock_guard l(m_);
        return calls_;
    }

private:
    void add(std::string s) {
        std::lock_guard l(m_);
        calls_.push_back(std::move(s));
    }
    std::mutex m_;
    std::vector<std::string> calls_;
};

// An absent value prints as "none", which keeps it apart from zero: a payload with "start":0 shows
// 0, and one with no start, or with null, shows none.
std::string show(const std::optional<std::string>& v) { return v ? *v : "none"; }
std::string show(const std::optional<std::uint32_t>& v) { return v ? std::to_string(*v) : "none"; }

// ---- test bodies, one per kind of parameter and result ----

Task<Result<std::string, std::string>> kinds(std::string text, std::uint32_t count, std::optional<std::uint32_t> start,
                                             std::int64_t id, std::uint64_t index, std::optional<std::string> role,
                                             std::vector<std::string> puuids) {
    // Puts the arguments into one string in parameter order, so a single comparison covers them
    // all. With text "t", count 1, no start, id 2, index 3, no role and puuids a and b the answer
    // is t|1|none|2|3|none|a;b;
    std::string s = text + "|" + std::to_string(count) + "|" + show(start) + "|" + std::to_string(id) + "|" +
                    std::to_string(index) + "|" + show(role) + "|";
    for (const auto& p : puuids) s += p + ";";
    co_return s;
}

// Takes the state but does not use it, so whether the call succeeds depends on the state being
// managed and on nothing in the payload.
Task<Unit> needs_state(state::AppState&) { co_return Unit{}; }

Task<std::string> state_and_args(state::AppState& st, std::string gameName, std::string tagLine) {
    // The directory in the answer tells which state the body was given: /data:Faker#KR1 comes from
    // a state made with "/data".
    co_return st.app_data_dir.string() + ":" + gameName + "#" + tagLine;
}

Task<Unit> with_app(state::AppState&, host::AppHandle& app, std::string label) {
    app.show_window(label);
    app.emit("game-started", "{\"x\":1}");
    co_return Unit{};
}

// Shared forms, for work that outlives the call: the same state and handle the dispatcher holds.
std::shared_ptr<state::AppState> g_shared_state;
std::shared_ptr<host::AppHandle> g_shared_app;
// Keeps both pointers in globals after the call has ended, so the test can compare them with the
// harness's own and must reset them when done.
Task<Unit> with_shared(std::shared_ptr<state::AppState> st, std::shared_ptr<host::AppHandle> app, std::string label) {
    g_shared_state = std::move(st);
    g_shared_app = std::move(app);
    g_shared_app->hide_window(label);
    co_return Unit{};
}

// The caller gets this error as "Internal error: boom", with a prefix, whereas the plain string
// error of text_failure arrives unchanged.
Task<riot::ApiResult<Unit>> api_failure(state::AppState&) { co_return Err{riot::ApiError::internal("boom")}; }
Task<riot::ApiResult<std::vector<std::int32_t>>> api_value(std::vector<std::int32_t> ids) { co_return ids; }
Task<Result<Unit, std::string>> text_failure() { co_return Err{std::string("LCU not connected")}; }
// Raw JSON goes into the answer as it stands; an ordinary string with the same text would be
// quoted and escaped.
Task<RawJson> raw() { co_return RawJson{R"({"dragonRespawnSec":300})"}; }
// The keys are given as b, a and are expected back as a, b.
Task<json::Document> document() { co_return json::Document::object({{"b", 1}, {"a", nullptr}}); }
Task<std::optional<std::string>> nothing() { co_return std::nullopt; }
// The co_return cannot be reached, but it makes this function a coroutine. Without it the
// exception would leave the plain call instead of belonging to the task, whose failure is answered
// as "Internal error: bad thing".
Task<Unit> throws() {
    throw std::runtime_error("bad thing");
    co_return Unit{};
}
Task<std::string> entry(state::SearchHistoryEntry e) { co_return e.gameName + "/" + e.platform; }
Task<std::size_t> entries(std::vector<state::SearchHistoryEntry> list) { co_return list.size(); }
// The wrapper makes an entry with a repeated field an error, where the plain entry above takes the
// later value. The optional second entry shows as a suffix: a/KR alone, a/KR+c with both.
Task<std::string> unique_entry(UniqueKeys<state::SearchHistoryEntry> e, std::optional<UniqueKeys<state::SearchHistoryEntry>> o) {
    co_return e.value.gameName + "/" + e.value.platform + (o ? "+" + o->value.gameName : std::string());
}

// Must point at a live clock before a "slow" call starts, as the body uses it without a check.
rt::ManualClock* g_clock = nullptr;
// Finishes when the test has moved the clock on by ms, and answers with ms so that the answer
// identifies the call.
Task<std::uint32_t> slow(std::uint32_t ms) {
    co_await g_clock->sleep(std::chrono::milliseconds(ms));
    co_return ms;
}

// A command that reads state in memory, with its answer at once while the configuration's lock is free.
Task<std::string> config_platform(state::AppState& st) {
    auto cfg = co_await st.config.read();
    co_return cfg->platform + " from the task";
}
// Does not wait: when the read lock is not free it returns nothing, and the call is left to
// config_platform. Both must build the same text, since the caller is not told which of them
// answered.
std::optional<std::string> try_config_platform(state::AppState& st) {
    auto cfg = st.config.try_read();
    if (!cfg) return std::nullopt;
    return (*cfg)->platform + " from the task";
}

// The keys after a name are matched to the body's parameters in order, leaving out the state and
// the handle, which take no key: state_and_args has three parameters and two keys. A change to a
// body's parameters therefore needs the same change in its row. The unbound row holds a name
// without a body, and calling it counts as not found.
const CommandEntry kTable[] = {
    bind_fast<&config_platform, &try_config_platform>("config_platform"),
    bind<&kinds>("kinds", "text", "count", "start", "id", "index", "role", "puuids"),
    bind<&needs_state>("needs_state"),
    bind<&state_and_args>("lookup", "gameName", "tagLine"),
    // the same body under another name reads its own keys
    bind<&state_and_args>("lookup_short", "n", "t"),
    bind<&with_app>("with_app", "label"),
    bind<&with_shared>("with_shared", "label"),
    bind<&api_failure>("api_failure"),
    bind<&api_value>("api_value", "ids"),
    bind<&text_failure>("text_failure"),
    bind<&raw>("raw"),
    bind<&document>("document"),
    bind<&nothing>("nothing"),
    bind<&throws>("throws"),
    bind<&entry>("entry", "entry"),
    bind<&entries>("entries", "list"),
    bind<&unique_entry>("unique_entry", "entry", "other"),
    bind<&slow>("slow", "ms"),
    unbound("no_body_yet"),
};

// The answer is compared as text, so key order and spacing count. The stream operator lets a
// failed comparison print both sides.
struct Answered {
    bool ok;
    std::string json;
    friend bool operator==(const Answered&, const Answered&) = default;
    friend std::ostream& operator<<(std::ostream& o, const Answered& a) {
        return o << (a.ok ? "ok " : "err ") << a.json;
    }
};

class Harness {
public:
    Harness() : app(std::make_shared<RecordingApp>()), dispatcher(runtime, managed, app, kTable) {}

    // Left to each test, so that calls before the state exists can be tried too. A failed ASSERT
    // leaves this function but not the test that called it.
    void manage() {
        ASSERT_TRUE(managed.manage(std::make_shared<state::AppState>("/data", state::AppConfig{})));
    }

    // Starts a call; the future gets the answer. Invalid (no shared state) when the name is not found.
    std::future<Answered> start(std::string name, std::string payload, bool bytes = false, bool* found = nullptr) {
        // Shared with the callback, which may run after this function has returned.
        auto p = std::make_shared<std::promise<Answered>>();
        auto f = p->get_future();
        Invocation inv{std::move(name), std::move(payload), bytes,
                       [p](bool ok, std::string json) { p->set_value({ok, std::move(json)}); }};
        const bool handled = dispatcher.invoke_handler(std::move(inv));
        if (found) *found = handled;
        return f;
    }

    // The two ways of getting no answer become texts of their own, so a failed comparison says
    // which one happened. The time limit keeps a lost answer from hanging the test.
    Answered call(std::string name, std::string payload, bool bytes = false) {
        bool found = false;
        auto f = start(std::move(name), std::move(payload), bytes, &found);
        if (!found) return {false, "<not found>"};
        if (f.wait_for(10s) != std::future_status::ready) return {false, "<no answer>"};
        return f.get();
    }

    // The order of these members matters. The dispatcher is built from the three above it, so it
    // has to come last, and it is then also the first to be destroyed.
    rt::Runtime runtime{2};
    state::Managed managed;
    std::shared_ptr<RecordingApp> app;
    Dispatcher dispatcher;
};

struct Case {
    std::string name;
    std::string payload;
    Answered expected;
};

// Gives a text the escaped form it has in an answer, using the JSON library's own escaping, so the
// expected messages below can be written plainly.
std::string jstr(std::string_view s) {
    std::string out;
    json::append_escaped(out, s);
    return out;
}

TEST(Dispatcher, ArgumentKindsAndTheirErrors) {
    Harness h;
    h.manage();
    // The required keys without the outer braces, so a case can add optional ones. The numbers are
    // the ends of their ranges: the largest u32, the smallest i64 and the largest u64.
    const std::string all = R"("text":"t","count":4294967295,"id":-9223372036854775808,"index":18446744073709551615,"puuids":["a","b"])";
    auto invalid = [](std::string_view key, std::string_view cmd, std::string_view inner) {
        return Answered{false, jstr("invalid args `" + std::string(key) + "` for command `" + std::string(cmd) +
                                      "`: " + std::string(inner))};
    };
    // The key and the command appear twice in this message, once in the outer part and once in the
    // inner.
    auto missing = [&](std::string_view key, std::string_view cmd) {
        return invalid(key, cmd, "command " + std::string(cmd) + " missing required key " + std::string(key));
    };
    // Arguments are read in parameter order and the first failure is the answer, so a case needs
    // valid values just for the keys before the one it tests: {"text":"t","count":-1} has no id,
    // yet the answer is about count. An array or an empty payload is answered as if it had no
    // keys, which makes the first one missing.
    const std::vector<Case> cases = {
        {"kinds", "{" + all + "}", {true, jstr("t|4294967295|none|-9223372036854775808|18446744073709551615|none|a;b;")}},
        {"kinds", "{" + all + R"(,"start":null,"role":null,"extra":{"x":[1]}})",
         {true, jstr("t|4294967295|none|-9223372036854775808|18446744073709551615|none|a;b;")}},
        {"kinds", "{" + all + R"(,"start":0,"role":"MID"})",
         {true, jstr("t|4294967295|0|-9223372036854775808|18446744073709551615|MID|a;b;")}},
        {"kinds", R"({"text":"t","count":-1})",
         invalid("count", "kinds", "invalid value: integer `-1`, expected u32")},
        {"kinds", R"({"text":"t","count":2.5})", invalid("count", "kinds", "invalid type: floating point `2.5`, expected u32")},
        {"kinds", R"({"text":"t","count":"3"})", invalid("count", "kinds", "invalid type: string \"3\", expected u32")},
        {"kinds", R"({"text":"t","count":4294967296})",
         invalid("count", "kinds", "invalid value: integer `4294967296`, expected u32")},
        {"kinds", R"({"text":5,"count":1})", invalid("text", "kinds", "invalid type: integer `5`, expected a string")},
        {"kinds", R"({"text":null})", invalid("text", "kinds", "invalid type: null, expected a string")},
        // two missing: the first in parameter order is named
        {"kinds", R"({"id":1})", missing("text", "kinds")},
        {"kinds", R"({"text":"t"})", missing("count", "kinds")},
        {"kinds", R"({"text":"t","count":1,"start":-1})",
         invalid("start", "kinds", "invalid value: integer `-1`, expected u32")},
        {"kinds", R"({"text":"t","count":1,"id":9223372036854775808})",
         invalid("id", "kinds", "invalid value: integer `9223372036854775808`, expected i64")},
        {"kinds", R"({"text":"t","count":1,"id":1,"index":-1})",
         invalid("index", "kinds", "invalid value: integer `-1`, expected u64")},
        {"kinds", R"({"text":"t","count":1,"id":1,"index":1,"role":7})",
         invalid("role", "kinds", "invalid type: integer `7`, expected a string")},
        {"kinds", R"({"text":"t","count":1,"id":1,"index":1,"puuids":"a"})",
         invalid("puuids", "kinds", "invalid type: string \"a\", expected a sequence")},
        {"kinds", R"({"text":"t","count":1,"id":1,"index":1,"puuids":["a",1]})",
         invalid("puuids", "kinds", "invalid type: integer `1`, expected a string")},
        {"kinds", "[1,2]", missing("text", "kinds")},
        {"kinds", "", missing("text", "kinds")},
        {"lookup", R"({"gameName":"Faker"})", missing("tagLine", "lookup")},
        {"lookup", R"({"tagLine":"KR1","gameName":"Faker"})", {true, jstr("/data:Faker#KR1")}},
        {"lookup_short", R"({"n":"a","t":"b"})", {true, jstr("/data:a#b")}},
        {"lookup_short", R"({"gameName":"a","tagLine":"b"})", missing("n", "lookup_short")},
        {"entry", R"({"entry":{"gameName":"a","tagLine":"b","platform":"KR"}})", {true, jstr("a/KR")}},
        {"entry", R"({"entry":["a","b","KR"]})", {true, jstr("a/KR")}},
        {"entry", R"({"entry":{"gameName":"a","tagLine":"b"}})", invalid("entry", "entry", "missing field `platform`")},
        {"entry", R"({"entry":["a"]})",
         invalid("entry", "entry", "invalid length 1, expected struct SearchHistoryEntry with 3 elements")},
        {"entry", R"({"entry":"a"})",
         invalid("entry", "entry", "invalid type: string \"a\", expected struct SearchHistoryEntry")},
        {"entries", R"({"list":[["a","b","c"],{"gameName":"d","tagLine":"e","platform":"f"}]})", {true, "2"}},
        // a record read on the document road keeps the later of two equal keys; one that takes its keys once
        // refuses them, with the reader's message and no position
        {"entry", R"({"entry":{"gameName":"a","tagLine":"b","platform":"KR","platform":"EUW1"}})", {true, jstr("a/EUW1")}},
        {"unique_entry", R"({"entry":{"gameName":"a","tagLine":"b","platform":"KR"}})", {true, jstr("a/KR")}},
        {"unique_entry", R"( {"entry" : {"gameName":"a", "tagLine":"b", "platform":"KR", "x":1, "x":2} } )",
         {true, jstr("a/KR")}},
        {"unique_entry", R"({"entry":{"gameName":"a","tagLine":"b","platform":"KR","platform":"EUW1"}})",
         invalid("entry", "unique_entry", "duplicate field `platform`")},
        {"unique_entry", R"({"entry":{"gameName":"a","tagLine":"b","platform":"KR","gameN\u0061me":"c"}})",
         invalid("entry", "unique_entry", "duplicate field `gameName`")},
        {"unique_entry", R"({"entry":{"gameName":"a","tagLine":"b","platform":"KR"},"other":null})", {true, jstr("a/KR")}},
        {"unique_entry", R"({"entry":{"gameName":"a","tagLine":"b","platform":"KR"},"other":["c","d","e"]})",
         {true, jstr("a/KR+c")}},
        {"unique_entry", R"({"entry":["a","b","KR"],"other":{"tagLine":"d","tagLine":"d","gameName":"c","platform":"e"}})",
         invalid("other", "unique_entry", "duplicate field `tagLine`")},
        // the document road's own messages come first, as before
        {"unique_entry", R"({"entry":{"gameName":"a","gameName":"b","platform":"KR"}})",
         invalid("entry", "unique_entry", "missing field `tagLine`")},
        {"api_value", R"({"ids":[1,-2147483648]})", {true, "[1,-2147483648]"}},
        {"api_value", R"({"ids":[2147483648]})",
         invalid("ids", "api_value", "invalid value: integer `2147483648`, expected i32")},
    };
    // The payload is printed too, since many cases share a command name.
    for (const auto& c : cases) EXPECT_EQ(h.call(c.name, c.payload), c.expected) << c.name << " " << c.payload;
}

// Success and failure travel in the flag, not in the text: an error value and a thrown exception
// both give false with the message as a JSON string, while an empty optional is a success that
// reads null. Keys the command does not know are ignored.
TEST(Dispatcher, ResultsAndFailures) {
    Harness h;
    h.manage();
    const std::vector<Case> cases = {
        {"needs_state", "{}", {true, "null"}},
        {"needs_state", R"({"unexpected":[1,2,{}]})", {true, "null"}},
        {"api_failure", "{}", {false, jstr("Internal error: boom")}},
        {"text_failure", "{}", {false, jstr("LCU not connected")}},
        {"raw", "{}", {true, R"({"dragonRespawnSec":300})"}},
        {"document", "{}", {true, R"({"a":null,"b":1})"}},
        {"nothing", "{}", {true, "null"}},
        {"throws", "{}", {false, jstr("Internal error: bad thing")}},
    };
    for (const auto& c : cases) EXPECT_EQ(h.call(c.name, c.payload), c.expected) << c.name;
}

TEST(Dispatcher, NamesAreMatchedExactly) {
    Harness h;
    h.manage();
    // Near misses of "needs_state" by case, by a space or newline and by a missing letter, then
    // the empty name and the row without a body.
    for (const char* name : {"Needs_state", "NEEDS_STATE", " needs_state", "needs_state ", "needs_stat", "",
                             "needs_state\n", "no_body_yet"}) {
        // Starts as true, so the false checked below has to come from invoke_handler.
        bool found = true;
        auto f = h.start(name, "{}", false, &found);
        EXPECT_FALSE(found) << '"' << name << '"';
        // has() must agree with the call: a name that would not be handled is not reported as
        // present, even when it stands in the table.
        EXPECT_FALSE(h.dispatcher.has(name));
    }
    EXPECT_TRUE(h.dispatcher.has("needs_state"));
    EXPECT_EQ(not_found_text("Needs_state"), "Command Needs_state not found");
}

TEST(Dispatcher, StateNotManagedBeforeSetup) {
    Harness h;
    // The same refusal for any command that takes the state; the command's name is the part that
    // varies.
    const auto text = [](std::string_view cmd) {
        return Answered{false, jstr("state not managed for field `state` on command `" + std::string(cmd) +
                                      "`. You must call `.manage()` before using this command")};
    };
    EXPECT_EQ(h.call("needs_state", "{}"), text("needs_state"));
    // the state is taken before any payload argument is read
    EXPECT_EQ(h.call("lookup", "{}"), text("lookup"));
    // commands that do not take the state run
    EXPECT_EQ(h.call("raw", "{}"), (Answered{true, R"({"dragonRespawnSec":300})"}));
    // The dispatcher was built before this, so the state has to be looked up at each call and not
    // when the dispatcher is made.
    h.manage();
    EXPECT_EQ(h.call("needs_state", "{}"), (Answered{true, "null"}));
    // a second registration is ignored: the first state stays
    EXPECT_FALSE(h.managed.manage(std::make_shared<state::AppState>("/other", state::AppConfig{})));
    // An answer starting with /other would mean that the second state had replaced the first.
    EXPECT_EQ(h.call("lookup", R"({"gameName":"a","tagLine":"b"})"), (Answered{true, jstr("/data:a#b")}));
}

TEST(Dispatcher, BytesPayload) {
    Harness h;
    h.manage();
    // The refusal names gameName, the first key the command reads, and differs from the missing
    // key message. The state is managed here, so it cannot be what stops the call.
    EXPECT_EQ(h.call("lookup", "\x01\x02", true),
              (Answered{false, jstr("invalid args `gameName` for command `lookup`: command lookup expected a value "
                                      "for key gameName but the IPC call used a bytes payload")}));
    // a command without payload arguments does not look at the payload
    EXPECT_EQ(h.call("needs_state", "\x01\x02", true), (Answered{true, "null"}));
}

TEST(Dispatcher, PayloadThatIsNotJson) {
    Harness h;
    h.manage();
    // The payload is 12 characters long and ends where a value should start, hence column 12. The
    // parser's message is reported under the first key read.
    EXPECT_EQ(h.call("lookup", "{\"gameName\":"),
              (Answered{false, jstr("invalid args `gameName` for command `lookup`: EOF while parsing a value at line 1 "
                                    "column 12")}));
    // Broken text does no harm to a command that reads no key from it.
    EXPECT_EQ(h.call("needs_state", "{oops"), (Answered{true, "null"}));
}

TEST(Dispatcher, ApplicationHandleReachesTheBody) {
    Harness h;
    h.manage();
    EXPECT_EQ(h.call("with_app", R"({"label":"overlay"})"), (Answered{true, "null"}));
    // Reading the list right after the call is enough, because the body records both lines before
    // it gives its answer.
    EXPECT_EQ(h.app->calls(), (std::vector<std::string>{"show overlay", "event game-started {\"x\":1}"}));
}

TEST(Dispatcher, SharedStateAndHandleReachTheBody) {
    Harness h;
    EXPECT_EQ(h.call("with_shared", R"({"label":"overlay"})"),
              (Answered{false, jstr("state not managed for field `state` on command `with_shared`. You must call "
                                    "`.manage()` before using this command")}));
    // Still null, so the refused call did not run the body.
    EXPECT_EQ(g_shared_state, nullptr);
    h.manage();
    EXPECT_EQ(h.call("with_shared", R"({"label":"overlay"})"), (Answered{true, "null"}));
    // Compares pointers: the body must hold the very state and handle of the harness, not equal
    // copies.
    EXPECT_EQ(g_shared_state, h.managed.get());
    EXPECT_EQ(g_shared_app, h.app);
    EXPECT_EQ(h.app->calls(), (std::vector<std::string>{"hide overlay"}));
    // The globals outlive the harness. Left set, they would keep its state and handle alive, and
    // the null check above would fail if the test ran again in the same process.
    g_shared_state.reset();
    g_shared_app.reset();
}

TEST(Dispatcher, CallsRunConcurrentlyAndAnswerAsTheyFinish) {
    // Declared before the harness so that it is destroyed after the runtime, whose tasks may be
    // sleeping on it.
    rt::ManualClock clock;
    g_clock = &clock;
    Harness h;
    std::mutex m;
    std::vector<std::string> order;
    auto start = [&](std::string ms) {
        // Has its own callback instead of using Harness::start, because futures would not show in
        // which order the answers came.
        Invocation inv{"slow", "{\"ms\":" + ms + "}", false, [&m, &order](bool ok, std::string json) {
                           std::lock_guard l(m);
                           order.push_back((ok ? "" : "err ") + json);
                       }};
        ASSERT_TRUE(h.dispatcher.invoke_handler(std::move(inv)));
    };
    start("300");
    start("100");
    start("200");
    // all three are in flight at once
    ASSERT_TRUE(clock.wait_for_sleepers(3));
    // Polls for at least n answers, up to 1000 times with 2 ms between, since they may arrive on
    // another thread some time after the clock has moved.
    auto answered = [&](std::size_t n) {
        for (int i = 0; i < 1000; ++i) {
            {
                // The lock ends with this block, before the sleep; held through the sleep, it
                // would keep the callbacks from adding their answers.
                std::lock_guard l(m);
                if (order.size() >= n) return true;
            }
            std::this_thread::sleep_for(2ms);
        }
        return false;
    };
    // Each step of 100 ms wakes one sleeper: the call for 100, then 200, then 300. Waiting for the
    // nth answer before the next step keeps two answers from racing for their place in the list.
    for (std::size_t n = 1; n <= 3; ++n) {
        clock.advance(100ms);
        ASSERT_TRUE(answered(n));
    }
    std::lock_guard l(m);
    // in the order they finished, not the order of the calls
    EXPECT_EQ(order, (std::vector<std::string>{"100", "200", "300"}));
    // The clock is a local, so the global must not go on pointing at it after the test.
    g_clock = nullptr;
}

// A fast command answers on the calling thread before invoke_handler returns, with the text the task would give;
// while the lock is taken it waits as a task, and without the state it gives the task's refusal.
TEST(Dispatcher, FastCommandsAnswerAtOnceOrFallBackToTheirTask) {
    // The harness's own manage() is not used, as it would register a default configuration and
    // this test needs a known platform.
    Harness h;
    const std::string refusal = jstr("state not managed for field `state` on command `config_platform`. You must "
                                     "call `.manage()` before using this command");
    EXPECT_EQ(h.call("config_platform", "{}"), (Answered{false, refusal}));
    state::AppConfig config;
    config.platform = "EUW";
    ASSERT_TRUE(h.managed.manage(std::make_shared<state::AppState>("/data", config)));

    // Written by the callback without a lock, as the answer is expected on this thread while
    // invoke_handler is still running.
    std::thread::id answered_on;
    std::optional<Answered> answer;
    Invocation inv{"config_platform", "{}", false, [&](bool ok, std::string json) {
                       answered_on = std::this_thread::get_id();
                       answer = Answered{ok, std::move(json)};
                   }};
    ASSERT_TRUE(h.dispatcher.invoke_handler(std::move(inv)));
    ASSERT_TRUE(answer) << "answered before invoke_handler returned";
    EXPECT_EQ(answered_on, std::this_thread::get_id());
    EXPECT_EQ(*answer, (Answered{true, jstr("EUW from the task")}));

    // The lock taken for writing: no answer yet, none on this thread; the task answers once it is released.
    auto state = h.managed.get();
    // With the write lock held here, the fast form gets no read lock and gives up, so the call
    // goes on as a task that waits in config.read().
    auto writing = h.runtime.block_on(state->config.write());
    auto later = h.start("config_platform", "{}");
    EXPECT_EQ(later.wait_for(200ms), std::future_status::timeout);
    // Changed while the lock is still held, so "KR" in the later answer shows that the task read
    // the configuration after the release. The block that follows moves the guard into a local,
    // and the end of that local frees the lock.
    writing->platform = "KR";
    { auto done = std::move(writing); }
    ASSERT_EQ(later.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(later.get(), (Answered{true, jstr("KR from the task")}));
}

}  // namespace
}  // namespace tavrix::dispatch
