#include "app/program.hpp"

#include "app/command_table.hpp"
#include "dispatch/dispatcher.hpp"
#include "keyboard_hook/threads.hpp"

namespace tavrix::app {

Program::Program(std::size_t workers) : runtime_(std::make_unique<rt::Runtime>(workers)) {}

Program::~Program() {
    stop();
    hotkeys_.reset();
    dispatcher_.reset();
    runtime_.reset();
    app_.reset();
}

void Program::attach(std::shared_ptr<host::AppHandle> app) {
    app_ = app;
    dispatcher_ = std::make_unique<dispatch::Dispatcher>(*runtime_, managed_, std::move(app), command_table());
}

bool Program::invoke(dispatch::Invocation invocation) {
    if (stopping_.load()) return true;  // dropped: nothing answers a page of a program that is ending
    return dispatcher_ && dispatcher_->invoke_handler(std::move(invocation));
}

Result<std::shared_ptr<state::AppState>, std::string> Program::setup(const SetupOptions& options) {
    return app::setup(*runtime_, app_, managed_, options, &hotkeys_);
}

void Program::spawn_after(std::chrono::milliseconds delay, std::function<void()> work) {
    if (stopping_.load()) return;
    runtime_->spawn_background([](std::shared_ptr<rt::Clock> clock, std::chrono::milliseconds d,
                                  std::function<void()> w) -> Task<void> {
        if (d.count() > 0) co_await clock->sleep(d);
        w();
    }(rt::system_clock(), delay, std::move(work)));
}

void Program::stop() {
    if (stopped_) return;
    stopped_ = true;
    // 1. No new work.
    stopping_ = true;
    // 2. The hotkey threads.
    hotkeys_.reset();
    // 3. The background tasks: a monitor ends at its next look at the generation; the loops see stopping().
    std::shared_ptr<state::AppState> state = managed_.get();
    if (state) state->monitor_generation.fetch_add(1);
    // 4. The requests in flight.
    if (state) state->cancel_requests();
    // 5. The runtime: the resumed tasks answer, then the pools stop and what still waits is dropped.
    runtime_->stop(kStopGrace);
}

}  // namespace tavrix::app
