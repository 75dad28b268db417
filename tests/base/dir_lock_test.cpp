#include "base/dir_lock.hpp"

#include <chrono>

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

TEST(DirLock, BusyAtOnceWhileAnotherProcessHoldsItThenTaken) {
    TempDir dir{"tavrix-lock"};
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        DirLock lock;
        if (lock.try_lock(dir.path()) || !lock.held()) ::_exit(1);
        char byte = 1;
        if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
        if (::read(go[0], &byte, 1) != 1) ::_exit(1);  // holds the lock until told
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    DirLock lock;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const std::error_code err = lock.try_lock(dir.path());
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "a try never waits";
        EXPECT_EQ(err, std::error_code(EWOULDBLOCK, std::system_category()));
        EXPECT_TRUE(DirLock::is_busy(err));
        EXPECT_FALSE(lock.held());
    }
    ASSERT_EQ(::write(go[1], &byte, 1), 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(lock.try_lock(dir.path())) << "the holder's exit let it go";
    EXPECT_TRUE(lock.held());
    for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
    EXPECT_TRUE(names_in(dir.path()).empty()) << "no lock file beside the data";
}

TEST(DirLock, TwoHoldersInOneProcessExcludeEachOther) {
    TempDir dir{"tavrix-lock"};
    DirLock first;
    ASSERT_FALSE(first.try_lock(dir.path()));
    DirLock second;
    EXPECT_TRUE(DirLock::is_busy(second.try_lock(dir.path())));
    EXPECT_FALSE(second.held());
    first.unlock();
    EXPECT_FALSE(first.held());
    EXPECT_FALSE(second.try_lock(dir.path()));
    EXPECT_TRUE(second.held());
    EXPECT_TRUE(DirLock::is_busy(first.try_lock(dir.path())));
}

TEST(DirLock, CreatesAMissingDirectoryAndNamesWhatFails) {
    TempDir dir{"tavrix-lock"};
    DirLock lock;
    EXPECT_FALSE(lock.try_lock(dir.path() / "a" / "b"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "a" / "b"));
    lock.unlock();
    write_file(dir.path() / "file", "x");
    const std::error_code err = lock.try_lock(dir.path() / "file");
    EXPECT_EQ(err.value(), ENOTDIR);
    EXPECT_FALSE(DirLock::is_busy(err));
    EXPECT_FALSE(lock.held());
    EXPECT_TRUE(lock.try_lock(dir.path() / "file" / "below"));
    EXPECT_EQ(tavrix::test::read_file(dir.path() / "file"), "x");
}

}  // namespace
}  // namespace tavrix::base
