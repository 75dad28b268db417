#pragma once
// One read-modify-write of the data directory's files under the directory's lock (base::DirLock), waited for
// without holding any thread.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/runtime.hpp"

namespace tavrix::state {

// How long a save waits for another process to let the data directory's lock go, and its pause between tries.
inline constexpr std::chrono::seconds kDirLockWait{5};
inline constexpr std::chrono::milliseconds kDirLockRetryPause{20};

// The reason of a save that waited kDirLockWait for the lock in vain.
inline constexpr std::string_view kDirLockBusyText = "another process holds the data directory's lock";

// Why a pass did not run.
struct DirPassRefused {
    bool creating = false;  // the directory is missing and could not be created (else it could not be locked)
    std::string text;       // the system's text, or kDirLockBusyText
};

// Runs `pass` on the blocking pool with the lock of `dir` held (the directory created when missing), and gives
// none once it ran. The passes of this process take turns on an async lock first. The flock is only ever tried
// without waiting: while another process holds it, the task pauses kDirLockRetryPause on `clock` and tries
// again, until kDirLockWait after the call; so no blocking thread waits for another process, and a peer that
// never lets go costs a save its bound, nothing more.
Task<std::optional<DirPassRefused>> run_locked_pass(rt::Runtime& runtime, rt::Clock& clock,
                                                    const std::filesystem::path& dir, std::function<void()> pass);

}  // namespace tavrix::state
