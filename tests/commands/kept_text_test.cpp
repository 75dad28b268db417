// The allocator's trim after a large record: started on the blocking pool, never run on the worker that drops the
// record. The program's calls of malloc_trim reach the recorder below (then glibc's own).
#include <dlfcn.h>
#include <malloc.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "commands/kept_text.hpp"
#include "runtime/runtime.hpp"

namespace {

std::mutex g_trim_threads_mutex;
std::vector<std::thread::id> g_trim_threads;

std::vector<std::thread::id> trim_threads() {
    std::lock_guard l(g_trim_threads_mutex);
    return g_trim_threads;
}

}  // namespace

extern "C" int malloc_trim(size_t pad) noexcept {
    {
        std::lock_guard l(g_trim_threads_mutex);
        g_trim_threads.push_back(std::this_thread::get_id());
    }
    using Trim = int (*)(size_t);
    static const Trim next = reinterpret_cast<Trim>(dlsym(RTLD_NEXT, "malloc_trim"));
    return next ? next(pad) : 0;
}

namespace tavrix::commands {
namespace {

TEST(DropRecord, TheTrimAfterALargeRecordRunsOnTheBlockingPoolNotOnTheWorker) {
    {
        std::lock_guard l(g_trim_threads_mutex);
        g_trim_threads.clear();
    }
    rt::Runtime runtime(1, 1);
    const std::thread::id worker = runtime.block_on([](rt::Runtime& r) -> Task<std::thread::id> {
        std::vector<std::string> small(3, "small");
        drop_record(r, small, kReleaseFromBytes - 1);
        EXPECT_TRUE(small.empty());
        std::vector<std::string> large(3, "large");
        drop_record(r, large, kReleaseFromBytes);
        EXPECT_TRUE(large.empty());
        co_return std::this_thread::get_id();
    }(runtime));
    runtime.stop(std::chrono::seconds(10));  // lets the trim's task end
    const auto trims = trim_threads();
    ASSERT_EQ(trims.size(), 1u) << "one trim, for the large record only";
    EXPECT_NE(trims[0], worker) << "the trim ran on the runtime's only worker";
    EXPECT_NE(trims[0], std::this_thread::get_id());
}

}  // namespace
}  // namespace tavrix::commands
