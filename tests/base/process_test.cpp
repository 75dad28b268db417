#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/process.hpp"

using namespace tavrix;
using namespace std::chrono_literals;

namespace {

// The state letter of a process in /proc ('Z' for a zombie), or 0 once it is gone (collected).
char process_state(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return 0;
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
}

// The state once it stops changing for a while, or after a few seconds.
char settled_state(pid_t pid, char until) {
    char state = process_state(pid);
    for (auto end = std::chrono::steady_clock::now() + 10s; state != until && std::chrono::steady_clock::now() < end;) {
        std::this_thread::sleep_for(10ms);
        state = process_state(pid);
    }
    return state;
}

// A child that ends at once.
pid_t start_child() {
    char arg0[] = "true";
    char* argv[] = {arg0, nullptr};
    pid_t pid = 0;
    EXPECT_EQ(posix_spawnp(&pid, "true", nullptr, nullptr, argv, nullptr), 0);
    return pid;
}

bool no_thread(std::function<void()>) { return false; }
bool throwing_start(std::function<void()>) { throw std::bad_alloc(); }

TEST(ReapInBackground, AnEndedChildLeavesNoZombie) {
    const pid_t pid = start_child();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(base::reap_in_background(pid));
    EXPECT_EQ(settled_state(pid, 0), 0) << "the child was not collected";

    // A child that is still running when the call returns is collected when it ends.
    char arg0[] = "sleep";
    char arg1[] = "0.2";
    char* argv[] = {arg0, arg1, nullptr};
    pid_t slow = 0;
    ASSERT_EQ(posix_spawnp(&slow, "sleep", nullptr, nullptr, argv, nullptr), 0);
    EXPECT_TRUE(base::reap_in_background(slow));
    EXPECT_NE(process_state(slow), 0);
    EXPECT_EQ(settled_state(slow, 0), 0) << "the child was not collected";
}

TEST(ReapInBackground, WithoutAThreadItDoesNotThrowAndTheNextCallCollects) {
    const pid_t first = start_child();
    ASSERT_GT(first, 0);
    ASSERT_EQ(settled_state(first, 'Z'), 'Z');
    EXPECT_FALSE(base::reap_in_background(first, no_thread));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(process_state(first), 'Z') << "nobody waits for it";

    // The next call collects it on its way, even when it cannot start a thread either (nor make its body).
    const pid_t second = start_child();
    ASSERT_GT(second, 0);
    ASSERT_EQ(settled_state(second, 'Z'), 'Z');
    EXPECT_FALSE(base::reap_in_background(second, throwing_start));
    EXPECT_EQ(process_state(first), 0);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(process_state(second), 'Z');

    const pid_t third = start_child();
    ASSERT_GT(third, 0);
    EXPECT_TRUE(base::reap_in_background(third));
    EXPECT_EQ(process_state(second), 0);
    EXPECT_EQ(settled_state(third, 0), 0) << "the child was not collected";
}

}  // namespace
