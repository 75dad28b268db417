// The hotkey mapping, the modifier tracking of a key stream, the X keysym mapping, the channel and its slot,
// the dispatch of events, and the start-up of the two threads.
#include "keyboard_hook/hotkey.hpp"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "keyboard_hook/threads.hpp"
#include "keyboard_hook/x_threads.hpp"
#include "logging/log.hpp"
#include "support/null_app.hpp"

namespace tavrix::keyboard_hook {
namespace {

// The key sources of these tests open their X connections on threads of their own: Xlib is made safe for that
// before main.
[[maybe_unused]] const bool x_threads = (init_x_threads(), true);

using Kind = HotkeyEvent::Kind;
using Opt = std::optional<HotkeyEvent>;
const Opt kNone = std::nullopt;
constexpr HotkeyEvent kToggle{Kind::ToggleOverlay, 0};
constexpr HotkeyEvent start(std::uint8_t i) { return {Kind::StartFlashTimer, i}; }
constexpr HotkeyEvent reset(std::uint8_t i) { return {Kind::ResetFlashTimer, i}; }

std::string show(const Opt& e) {
    if (!e) return "none";
    switch (e->kind) {
        case Kind::ToggleOverlay: return "toggle";
        case Kind::StartFlashTimer: return "start " + std::to_string(e->index);
        case Kind::ResetFlashTimer: return "reset " + std::to_string(e->index);
    }
    return "?";
}

TEST(HotkeyMapping, EveryAltAndShiftCombinationOfTheKeys) {
    // Per key: the event of a press with neither, Alt alone, Shift alone, Alt and Shift.
    struct Row {
        const char* name;
        std::uint32_t vk;
        Opt plain, alt, shift, alt_shift;
    };
    const Row rows[] = {
        {"grave", 0xC0, kNone, kToggle, kNone, kNone},
        {"1", 0x31, kNone, start(0), kNone, reset(0)},
        {"2", 0x32, kNone, start(1), kNone, reset(1)},
        {"3", 0x33, kNone, start(2), kNone, reset(2)},
        {"4", 0x34, kNone, start(3), kNone, reset(3)},
        {"5", 0x35, kNone, start(4), kNone, reset(4)},
        {"0", 0x30, kNone, kNone, kNone, kNone},
        {"6", 0x36, kNone, kNone, kNone, kNone},
        {"9", 0x39, kNone, kNone, kNone, kNone},
        {"numpad 1", 0x61, kNone, kNone, kNone, kNone},
        {"keypad End", 0x23, kNone, kNone, kNone, kNone},
        {"A", 0x41, kNone, kNone, kNone, kNone},
        {"Alt", 0xA4, kNone, kNone, kNone, kNone},
        {"no key", 0, kNone, kNone, kNone, kNone},
        {"0x131", 0x131, kNone, kNone, kNone, kNone},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(show(hotkey_for(true, false, false, r.vk)), show(r.plain)) << r.name;
        EXPECT_EQ(show(hotkey_for(true, true, false, r.vk)), show(r.alt)) << r.name;
        EXPECT_EQ(show(hotkey_for(true, false, true, r.vk)), show(r.shift)) << r.name;
        EXPECT_EQ(show(hotkey_for(true, true, true, r.vk)), show(r.alt_shift)) << r.name;
        // Releases never produce an event.
        for (bool alt : {false, true})
            for (bool shift : {false, true}) EXPECT_EQ(hotkey_for(false, alt, shift, r.vk), kNone) << r.name;
    }
}

TEST(HotkeyMapping, XKeysymsByTheirUnshiftedSymbol) {
    struct Case {
        const char* name;
        unsigned long keysym;
        std::uint32_t vk;
    };
    const Case cases[] = {
        {"grave", 0x60, 0xC0},        {"asciitilde (shifted grave)", 0x7e, 0},
        {"1", 0x31, 0x31},            {"5", 0x35, 0x35},
        {"0", 0x30, 0x30},            {"exclam (shifted 1)", 0x21, 0},
        {"a", 0x61, 0x41},            {"z", 0x7a, 0x5a},
        {"KP_1", 0xffb1, 0x61},       {"KP_End (keypad 1)", 0xff9c, 0x23},
        {"Alt_L", 0xffe9, 0xA4},      {"Alt_R", 0xffea, 0xA5},
        {"ISO_Level3_Shift (AltGr)", 0xfe03, 0},
        {"Meta_L", 0xffe7, 0},        {"Shift_L", 0xffe1, 0xA0},
        {"Shift_R", 0xffe2, 0xA1},    {"Control_L", 0xffe3, 0xA2},
        {"NoSymbol", 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(virtual_key_for_keysym(c.keysym), c.vk) << c.name;
}

TEST(HotkeyMapping, ModifiersFollowTheKeyStream) {
    // Key codes of a US layout under X.
    constexpr std::uint8_t kAltL = 64, kAltR = 108, kShiftL = 50, kCtrlL = 37, kOne = 10, kThree = 12, kGrave = 49;
    const std::uint32_t vk_alt_l = virtual_key_for_keysym(0xffe9), vk_alt_r = virtual_key_for_keysym(0xffea);
    const std::uint32_t vk_shift = virtual_key_for_keysym(0xffe1), vk_ctrl = virtual_key_for_keysym(0xffe3);
    const std::uint32_t vk_altgr = virtual_key_for_keysym(0xfe03);
    struct Step {
        bool down;
        std::uint8_t keycode;
        std::uint32_t vk;
        Opt expected;
    };
    const std::vector<Step> steps = {
        {true, kOne, 0x31, kNone},          // 1 alone
        {false, kOne, 0x31, kNone},
        {true, kAltL, vk_alt_l, kNone},     // Alt+1, held: every auto-repeated press is an event
        {true, kOne, 0x31, start(0)},
        {true, kOne, 0x31, start(0)},
        {false, kOne, 0x31, kNone},
        {true, kShiftL, vk_shift, kNone},   // Alt+Shift+3 resets, Alt+Shift+` does nothing
        {true, kThree, 0x33, reset(2)},
        {true, kGrave, 0xC0, kNone},
        {false, kShiftL, vk_shift, kNone},
        {true, kGrave, 0xC0, kToggle},
        {false, kAltL, vk_alt_l, kNone},    // Alt up: nothing
        {true, kOne, 0x31, kNone},
        {true, kAltR, vk_altgr, kNone},     // AltGr is not Alt
        {true, kOne, 0x31, kNone},
        {false, kAltR, vk_altgr, kNone},
        {true, kCtrlL, vk_ctrl, kNone},     // Control is not looked at
        {true, kAltR, vk_alt_r, kNone},
        {true, kOne, 0x31, start(0)},
    };
    KeyboardState keyboard;
    for (std::size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(show(keyboard.on_key(steps[i].down, steps[i].keycode, steps[i].vk)), show(steps[i].expected))
            << "step " << i;
}

TEST(HotkeyChannel, OrderEndAndTheSlot) {
    {
        HotkeyChannel c = hotkey_channel();
        HotkeySender second = c.sender;
        EXPECT_TRUE(c.sender.send(start(1)));
        EXPECT_TRUE(second.send(kToggle));
        EXPECT_EQ(c.receiver.recv(), Opt(start(1)));
        EXPECT_EQ(c.receiver.recv(), Opt(kToggle));
        // The receiver waits while a sender is left, and ends once none is.
        std::thread t([s = std::move(second)]() mutable {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            s.send(reset(4));
        });
        { HotkeySender drop = std::move(c.sender); }
        EXPECT_EQ(c.receiver.recv(), Opt(reset(4)));
        t.join();
        EXPECT_EQ(c.receiver.recv(), kNone);
    }
    {
        HotkeyChannel c = hotkey_channel();
        HotkeySender s = c.sender;
        { HotkeyReceiver gone = std::move(c.receiver); }
        EXPECT_FALSE(s.send(kToggle));
    }
    {
        set_hotkey_sender(std::nullopt);
        EXPECT_FALSE(send_hotkey(kToggle));
        HotkeyChannel first = hotkey_channel();
        set_hotkey_sender(std::move(first.sender));
        EXPECT_TRUE(send_hotkey(start(3)));
        EXPECT_EQ(first.receiver.recv(), Opt(start(3)));
        // A new sender in the slot drops the old one: its receiver ends.
        HotkeyChannel next = hotkey_channel();
        set_hotkey_sender(std::move(next.sender));
        EXPECT_EQ(first.receiver.recv(), kNone);
        EXPECT_TRUE(send_hotkey(kToggle));
        EXPECT_EQ(next.receiver.recv(), Opt(kToggle));
        set_hotkey_sender(std::nullopt);
        EXPECT_EQ(next.receiver.recv(), kNone);
    }
}

// A host with one window whose answers are set by the test.
class OneWindow final : public host::AppHandle {
public:
    bool exists = true;
    std::optional<bool> visible = true;
    std::vector<std::string> calls;

    void emit(std::string_view, std::string) override {}
    void build_window(host::WindowOptions, std::function<void(std::optional<std::string>)> done) override { done(std::nullopt); }
    void window_exists(std::string_view l, std::function<void(bool)> done) override {
        calls.push_back("exists " + std::string(l));
        done(exists);
    }
    void window_visible(std::string_view l, std::function<void(std::optional<bool>)> done) override {
        calls.push_back("visible " + std::string(l));
        // Answered from another thread, as a host's main loop does.
        std::thread([done, v = visible] { done(v); }).detach();
    }
    void window_scale_factor(std::string_view, std::function<void(std::optional<double>)> d) override { d(1.0); }
    void window_outer_position(std::string_view, std::function<void(std::optional<host::Position>)> d) override { d(std::nullopt); }
    void window_inner_size(std::string_view, std::function<void(std::optional<host::Size>)> d) override { d(std::nullopt); }
    void show_window(std::string_view l) override { calls.push_back("show " + std::string(l)); }
    void hide_window(std::string_view l) override { calls.push_back("hide " + std::string(l)); }
    void close_window(std::string_view l) override { calls.push_back("close " + std::string(l)); }
    void exit(int) override {}
};

TEST(HotkeyDispatch, TheToggleAndTheTimerEvents) {
    struct Case {
        bool exists;
        std::optional<bool> visible;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {false, true, {"exists overlay"}},
        {true, true, {"exists overlay", "visible overlay", "hide overlay"}},
        {true, false, {"exists overlay", "visible overlay", "show overlay"}},
        {true, std::nullopt, {"exists overlay", "visible overlay", "show overlay"}},  // the question failed
    };
    for (const Case& c : cases) {
        auto app = std::make_shared<OneWindow>();
        app->exists = c.exists;
        app->visible = c.visible;
        HotkeyChannel ch = hotkey_channel();
        std::vector<std::string> timers;
        ch.sender.send(start(2));
        ch.sender.send(kToggle);
        ch.sender.send(reset(0));
        { HotkeySender drop = std::move(ch.sender); }
        run_hotkey_dispatch(std::move(ch.receiver), app, [&](HotkeyEvent e) { timers.push_back(show(e)); });
        EXPECT_EQ(app->calls, c.calls);
        EXPECT_EQ(timers, (std::vector<std::string>{"start 2", "reset 0"}));
    }
}

// Restores an environment variable when it goes.
struct ScopedEnv {
    std::string name;
    std::optional<std::string> old;
    ScopedEnv(std::string n, const char* value) : name(std::move(n)) {
        if (const char* v = std::getenv(name.c_str())) old = v;
        if (value) setenv(name.c_str(), value, 1);
        else unsetenv(name.c_str());
    }
    ~ScopedEnv() {
        if (old) setenv(name.c_str(), old->c_str(), 1);
        else unsetenv(name.c_str());
    }
};

TEST(KeySource, WithoutADisplayItLogsAndEnds) {
    for (const char* display : {static_cast<const char*>(nullptr), ":9999"}) {
        ScopedEnv env("DISPLAY", display);
        log::Capture cap(log::Filter::default_filter(), false);
        KeySource source;
        source.run();
        const auto lines = cap.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("ERROR tavrix::keyboard_hook::platform: Failed to install low-level keyboard hook "
                                "error=cannot open the X display"),
                  std::string::npos)
            << lines[0];
    }
    // Stopped before it runs: it does not listen at all.
    log::Capture cap(log::Filter::default_filter(), false);
    KeySource source;
    source.stop();
    source.run();
    EXPECT_TRUE(cap.lines().empty());
}

// The context switches of one thread of this process so far.
long long thread_switches(pid_t tid) {
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    long long n = 0;
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:"))
            n += std::stoll(line.substr(line.find(':') + 1));
    return n;
}

// Listening on a display, the key source sleeps until a key comes: once set up, its thread comes to rest and
// stays there (a source that woke on a timer would switch several times a second). Other programs on the same
// display may type meanwhile, so a whole quiet second within the limit is enough.
TEST(KeySource, OnADisplayItSleepsUntilAKeyComes) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (xvfb-run)";
    log::Capture cap(log::Filter::default_filter(), false);
    KeySource source;
    std::atomic<pid_t> tid{0};
    std::thread t([&] {
        tid = gettid();
        source.run();
    });
    while (tid == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    bool rested = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    long long before = thread_switches(tid);
    while (!rested && std::chrono::steady_clock::now() < end && cap.lines().empty()) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const long long now = thread_switches(tid);
        rested = now == before;
        before = now;
    }
    source.stop();
    t.join();
    ASSERT_TRUE(cap.lines().empty()) << cap.lines()[0];
    EXPECT_TRUE(rested) << "the key source went on waking while no key came";
}

TEST(HotkeyThreadsStart, ThreadsThatCannotStart) {
    auto refuse = [](const char* refused) {
        return [refused](const char* name, std::function<void()> body) -> Result<std::thread, std::string> {
            if (std::string_view(name) == refused) return Err{std::string("Resource temporarily unavailable")};
            return start_named_thread(name, std::move(body));
        };
    };
    ScopedEnv env("DISPLAY", nullptr);  // the key source then only logs and ends
    {
        log::Capture cap(log::Filter::default_filter(), false);
        auto r = HotkeyThreads::start(std::make_shared<test::NullApp>(), nullptr, refuse("hotkey-dispatch"));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "Failed to start hotkey dispatch thread: Resource temporarily unavailable");
    }
    {
        auto r = HotkeyThreads::start(std::make_shared<test::NullApp>(), nullptr, refuse("keyboard-hook"));
        ASSERT_TRUE(r.ok());
        EXPECT_FALSE((*r)->listening());
        EXPECT_FALSE((*r)->dispatching());
    }
    {
        log::Capture cap(log::Filter::default_filter(), false);
        auto r = HotkeyThreads::start(std::make_shared<test::NullApp>(), nullptr);
        ASSERT_TRUE(r.ok());
        EXPECT_TRUE((*r)->listening());
        EXPECT_TRUE((*r)->dispatching());
        for (int i = 0; i < 200 && cap.lines().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        r->reset();  // stops and joins both
        ASSERT_EQ(cap.lines().size(), 1u);
        EXPECT_NE(cap.lines()[0].find("Failed to install low-level keyboard hook"), std::string::npos);
    }
    set_hotkey_sender(std::nullopt);
}

// A host that has ended its main loop answers no question: stopping the threads does not wait out the toggle's
// waits for its answers.
TEST(HotkeyThreadsStop, AToggleWaitingForAnAnswerThatNeverComesEndsWithTheThreads) {
    struct Silent final : test::WindowlessApp {
        void emit(std::string_view, std::string) override {}
        void window_exists(std::string_view, std::function<void(bool)> done) override {
            std::lock_guard l(m);
            kept.push_back(std::move(done));  // answered only after the threads are gone
        }
        std::mutex m;
        std::vector<std::function<void(bool)>> kept;
    };
    ScopedEnv env("DISPLAY", nullptr);
    log::Capture cap(log::Filter::default_filter(), false);
    auto app = std::make_shared<Silent>();
    auto r = HotkeyThreads::start(app, nullptr);
    ASSERT_TRUE(r.ok());
    ASSERT_TRUE(send_hotkey(kToggle));
    auto asked = [&] {
        std::lock_guard l(app->m);
        return !app->kept.empty();
    };
    for (int i = 0; i < 500 && !asked(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(asked());
    const auto start = std::chrono::steady_clock::now();
    r->reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    // The late answer lands nowhere harmful.
    std::lock_guard l(app->m);
    for (auto& done : app->kept) done(true);
    set_hotkey_sender(std::nullopt);
}

}  // namespace
}  // namespace tavrix::keyboard_hook
