#pragma once
// The one owner of what runs the core, for both programs (the desktop host and the headless runner): the runtime,
// the managed state, the dispatcher and the hotkey threads. It starts them in the set-up order and stops them in one
// fixed order:
//
//   app::Program program;
//   program.attach(host);                      // the dispatcher, before a page can call
//   auto st = program.setup(options);          // the setup hook: state, background tasks, hotkey threads
//   ... the host's main loop ...
//   program.stop();                            // or the destructor
//
// stop(), from the thread that runs the host (never a worker):
//   1. no new work: the dispatcher drops every later call and spawn_after() starts nothing (the runtime itself
//      takes no new task from 5. on);
//   2. the hotkey threads are stopped and joined;
//   3. the background tasks end: the game monitor sees its generation move on; the polling loops are dropped
//      with the runtime (5.);
//   4. every request in flight is cancelled (the clients shut down): the awaiting tasks resume with
//      "request cancelled" and answer their pages;
//   5. the runtime lets those tasks end (kStopGrace at most), stops its pools and drops every task still waiting,
//      while the state and the host that they point into still exist.
// The destructor then frees the hotkey threads, the dispatcher, the runtime (with what its pools still hold), the
// host's handle and last the state, in that order.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/setup.hpp"
#include "dispatch/invocation.hpp"
#include "host/app_handle.hpp"
#include "json/result.hpp"
#include "runtime/runtime.hpp"
#include "state/state.hpp"

namespace tavrix::dispatch {
class Dispatcher;
}
namespace tavrix::keyboard_hook {
class HotkeyThreads;
}

namespace tavrix::app {

// How long stop() lets the cancelled work answer before the runtime drops what is left.
inline constexpr std::chrono::milliseconds kStopGrace{500};

class Program {
public:
    // workers == 0: the runtime's default.
    explicit Program(std::size_t workers = 0);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    rt::Runtime& runtime() { return *runtime_; }
    state::Managed& managed() { return managed_; }
    std::shared_ptr<host::AppHandle> app() const { return app_; }

    // Builds the dispatcher over the host's handle. Once, before the host shows a page.
    void attach(std::shared_ptr<host::AppHandle> app);
    // A page's call. False when no command has that name (the host answers not found); once stopping, every call
    // is dropped unanswered.
    bool invoke(dispatch::Invocation invocation);
    // The setup hook (app::setup) with this program's runtime and state; the hotkey threads are kept here.
    Result<std::shared_ptr<state::AppState>, std::string> setup(const SetupOptions& options);

    // Runs `work` on the runtime after `delay` (zero: at once) as a background task, unless stopping. `work` must own
    // what it uses.
    void spawn_after(std::chrono::milliseconds delay, std::function<void()> work);

    void stop();
    bool stopping() const { return stopping_.load(); }

private:
    // Declared in the order of their release, last first.
    state::Managed managed_;
    std::shared_ptr<host::AppHandle> app_;
    std::unique_ptr<rt::Runtime> runtime_;
    std::unique_ptr<dispatch::Dispatcher> dispatcher_;
    std::unique_ptr<keyboard_hook::HotkeyThreads> hotkeys_;
    std::atomic<bool> stopping_{false};
    bool stopped_ = false;
};

}  // namespace tavrix::app
