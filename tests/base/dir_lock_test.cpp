#include "base/dir_lock.hpp"

#include <chrono>
#include <future>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/files.hpp"

using tavrix::test::names_in;
using tavrix::test::TempDir;
using tavrix::test::write_file;

namespace tavrix::base {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(DirLock, AnotherProcessWaitsUntilTheHolderLetsGo) {
    TempDir dir{"tavrix-lock"};
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        DirLock lock;
        if (lock.lock(dir.path())) ::_exit(1);
        char byte = 1;
        if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
        std::this_thread::sleep_for(300ms);
        write_file(dir.path() / "released", "");  // written before the lock is let go
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    DirLock lock;
    EXPECT_FALSE(lock.lock(dir.path()));
    EXPECT_TRUE(lock.held());
    EXPECT_TRUE(fs::exists(dir.path() / "released")) << "the lock was taken while the other process held it";
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"released"}) << "no lock file beside the data";
}

TEST(DirLock, TwoHoldersInOneProcessExcludeEachOther) {
    TempDir dir{"tavrix-lock"};
    DirLock first;
    ASSERT_FALSE(first.lock(dir.path()));
    auto second = std::async(std::launch::async, [&] {
        DirLock lock;
        return lock.lock(dir.path());
    });
    EXPECT_EQ(second.wait_for(200ms), std::future_status::timeout);
    first.unlock();
    EXPECT_FALSE(first.held());
    ASSERT_EQ(second.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(second.get());
}

TEST(DirLock, CreatesAMissingDirectoryAndNamesWhatFails) {
    TempDir dir{"tavrix-lock"};
    DirLock lock;
    EXPECT_FALSE(lock.lock(dir.path() / "a" / "b"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "a" / "b"));
    lock.unlock();
    write_file(dir.path() / "file", "x");
    const std::error_code err = lock.lock(dir.path() / "file");
    EXPECT_EQ(err.value(), ENOTDIR);
    EXPECT_FALSE(lock.held());
    EXPECT_TRUE(lock.lock(dir.path() / "file" / "below"));
    EXPECT_EQ(tavrix::test::read_file(dir.path() / "file"), "x");
}

}  // namespace
}  // namespace tavrix::base
