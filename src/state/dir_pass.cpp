/*
 * Runs a callback on the blocking pool while a directory's lock is held. Callers in this process
 * queue for an in-process turn first, and the holder of the turn then tries the lock shared with
 * other processes. A busy lock leads to a pause and another try; other lock errors end the call at
 * once.
 */
#include "state/dir_pass.hpp"

#include <algorithm>
#include <system_error>

#include "base/dir_lock.hpp"
#include "runtime/keyed_mutex.hpp"

namespace tavrix::state {

namespace {

// One turn per directory in the process, shared by every state and runtime; never destroyed, so a pass that
// ends during exit still finds it.
rt::KeyedMutex& dir_pass_turns() {
    static auto* locks = new rt::KeyedMutex;
    return *locks;
}

}  // namespace

Task<std::optional<DirPassRefused>> run_locked_pass(rt::Runtime& runtime, rt::Clock& clock,
                                                    const std::filesystem::path& dir, std::function<void()> pass) {
    // Taken before the turn is awaited, so time spent queueing counts towards the bound.
    const auto deadline = clock.now() + kDirLockWait;
    auto turn = co_await dir_pass_turns().lock(dir.lexically_normal().string());
    for (;;) {
        bool busy = false;
        std::optional<DirPassRefused> refused = co_await runtime.run_blocking([&]() -> std::optional<DirPassRefused> {
            base::DirLock lock;
            if (const std::error_code err = lock.try_lock(dir)) {
                busy = base::DirLock::is_busy(err);
                std::error_code ec;
                return DirPassRefused{!std::filesystem::is_directory(dir, ec), err.message()};
            }
            pass();
            return std::nullopt;
        });
        if (!refused) co_return std::nullopt;
        if (!busy) co_return refused;
        const auto now = clock.now();
        if (now >= deadline) co_return DirPassRefused{false, std::string(kDirLockBusyText)};
        // The last pause shrinks to the time left: 8 ms before the deadline it sleeps 8 ms, not
        // 20, and one more try follows.
        co_await clock.sleep(std::min<rt::Clock::duration>(kDirLockRetryPause, deadline - now));
    }
}

}  // namespace tavrix::state
