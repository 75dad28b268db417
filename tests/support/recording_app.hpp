#pragma once
// RecordingApp: a host that records every emitted event as "NAME PAYLOAD" and ignores window operations. Header only.
//
//   test::RecordingApp app;
//   ... code under test calls app.emit("lcu-gameflow-phase", "\"Lobby\"") ...
//   EXPECT_EQ(app.take(), (std::vector<std::string>{"lcu-gameflow-phase \"Lobby\""}));
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/null_app.hpp"

namespace tavrix::test {

class RecordingApp final : public WindowlessApp {
public:
    void emit(std::string_view event, std::string payload) override {
        std::lock_guard lk(m_);
        events_.push_back(std::string(event) + " " + payload);
        changed_.notify_all();
    }
    // The events so far, and forgets them.
    std::vector<std::string> take() {
        std::lock_guard lk(m_);
        return std::exchange(events_, {});
    }
    std::vector<std::string> events() const {
        std::lock_guard lk(m_);
        return events_;
    }
    // Waits until at least n events are recorded (since the last take); false on timeout.
    bool wait_for(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
        std::unique_lock lk(m_);
        return changed_.wait_for(lk, timeout, [&] { return events_.size() >= n; });
    }

private:
    mutable std::mutex m_;
    mutable std::condition_variable changed_;
    std::vector<std::string> events_;
};

// A host whose every emission fails (throws), for code that must ignore a failed emission.
class FailingApp final : public WindowlessApp {
public:
    void emit(std::string_view, std::string) override {
        ++emits;
        throw std::runtime_error("no window to emit to");
    }
    std::atomic<int> emits{0};
};

}  // namespace tavrix::test
