/*
 * Runs atomic saves, the setting aside of unreadable files and the sweep of leftover temporary
 * files against real directories, and compares content, modes, error codes and the names left
 * behind. The pieces meet in the killed-write case: a save that dies leaves a temporary file,
 * which the sweep removes only once it is old enough. The umask, the file-size limit and signal
 * handling belong to the whole process, so a test that changes them has to put them back or work
 * in a child process.
 */
#include "base/atomic_file.hpp"

#include <csignal>
#include <cstdint>
#include <ctime>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/files.hpp"

using tavrix::test::mode_of;
using tavrix::test::make_older;
using tavrix::test::names_in;
using tavrix::test::read_file;
using tavrix::test::TempDir;
using tavrix::test::Umask;
using tavrix::test::write_file;

namespace tavrix::base {
namespace {

namespace fs = std::filesystem;

// The process's umask, read without changing it.
mode_t current_umask() {
    // umask() gives the old value only by setting a new one, so 022 is in force until the next
    // call puts the old one back. A file created by another thread in between would get the wrong
    // mode.
    const mode_t old = ::umask(022);
    ::umask(old);
    return old;
}

TEST(WriteFileAtomic, CreatesAndReplacesWithNothingLeftBeside) {
    TempDir dir{"tavrix-atomic"};
    const fs::path target = dir.path() / "notes.json";
    ASSERT_FALSE(write_file_atomic(target, "first"));
    EXPECT_EQ(read_file(target), "first");
    // 3 MiB and then nothing: a replacement must also shrink the file, with no tail of the longer
    // content.
    const std::string big(3 << 20, 'b');
    ASSERT_FALSE(write_file_atomic(target, big));
    EXPECT_EQ(read_file(target), big);
    ASSERT_FALSE(write_file_atomic(target, ""));
    EXPECT_EQ(read_file(target), "");
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"notes.json"});
    struct stat st{};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~current_umask());
}

TEST(WriteFileAtomic, ALinkAtThePathIsReplacedNotFollowed) {
    TempDir dir{"tavrix-atomic"};
    write_file(dir.path() / "elsewhere", "keep");
    fs::create_symlink(dir.path() / "elsewhere", dir.path() / "config.json");
    ASSERT_FALSE(write_file_atomic(dir.path() / "config.json", "new"));
    EXPECT_EQ(read_file(dir.path() / "elsewhere"), "keep");
    EXPECT_FALSE(fs::is_symlink(dir.path() / "config.json"));
    EXPECT_EQ(read_file(dir.path() / "config.json"), "new");
}

TEST(WriteFileAtomic, FailuresKeepTheOldFileAndRemoveTheTemporaryOne) {
    {
        // a directory stands at the path: the rename fails
        TempDir dir{"tavrix-atomic"};
        fs::create_directories(dir.path() / "config.json" / "keep");
        // A file cannot be renamed over a directory, so the error comes only after the temporary
        // file was made; the name check below shows that it was removed again.
        EXPECT_EQ(write_file_atomic(dir.path() / "config.json", "x"), std::error_code(EISDIR, std::system_category()));
        EXPECT_TRUE(fs::is_directory(dir.path() / "config.json" / "keep"));
        EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"config.json"});
    }
    {
        // no directory: nothing can be created
        TempDir dir{"tavrix-atomic"};
        EXPECT_EQ(write_file_atomic(dir.path() / "absent" / "config.json", "x"),
                  std::error_code(ENOENT, std::system_category()));
        EXPECT_TRUE(names_in(dir.path()).empty());
    }
    {
        // the file system refuses the bytes part-way (a full disk)
        TempDir dir{"tavrix-atomic"};
        write_file(dir.path() / "config.json", "old");
        rlimit old_limit{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
        rlimit small = old_limit;
        // Only the soft limit drops, since an unprivileged process could not raise the hard one
        // again.
        small.rlim_cur = 100;
        // By default SIGXFSZ kills the process at the limit; when it is ignored, the write fails
        // with EFBIG instead. This has to happen before the limit drops.
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // The result is kept and checked after the limit is lifted, because the limit holds for
        // any file this process writes, including test output sent to one.
        const std::error_code ec = write_file_atomic(dir.path() / "config.json", std::string(1000, 'n'));
        ::setrlimit(RLIMIT_FSIZE, &old_limit);
        std::signal(SIGXFSZ, old_handler);
        EXPECT_EQ(ec, std::error_code(EFBIG, std::system_category()));
        EXPECT_EQ(read_file(dir.path() / "config.json"), "old");
        EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"config.json"});
    }
}

// A child killed in the middle of its write, as by a kill -9 during a save.
void write_and_die(const fs::path& target) {
    // The child must end by the signal or by _exit; if it returned into the test runner, it would
    // go on to run tests a second time.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        rlimit small{100, 100};
        std::signal(SIGXFSZ, SIG_DFL);  // passing the limit kills the process
        ::setrlimit(RLIMIT_FSIZE, &small);
        (void)write_file_atomic(target, std::string(1000, 'n'));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A child that finished its write would exit with 0 and fail here, so the test cannot pass
    // without a real interruption. A failed ASSERT leaves only this helper; the caller goes on.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child was meant to die in its write";
}

TEST(WriteFileAtomic, AKilledWriteLeavesOnlyATemporaryFileThatIsRemovedLater) {
    TempDir dir{"tavrix-atomic"};
    const fs::path target = dir.path() / "config.json";
    write_file(target, "old");
    for (int i = 0; i < 3; ++i) write_and_die(target);
    EXPECT_EQ(read_file(target), "old");
    const auto names = names_in(dir.path());
    // The target and three temporary files: each killed save used a name of its own.
    ASSERT_EQ(names.size(), 4u);
    const std::regex temp_name(R"(config\.json\.tmp-[A-Za-z0-9]{6})");
    for (const auto& n : names) {
        if (n == "config.json") continue;
        EXPECT_TRUE(std::regex_match(n, temp_name)) << n;
    }
    // just left behind, they may still be another process's saves under way
    remove_stale_temp_files(dir.path(), "config.json");
    EXPECT_EQ(names_in(dir.path()), names);
    for (const auto& n : names) {
        if (n == "config.json") continue;
        ASSERT_TRUE(make_older(dir.path() / n, kStaleTempFileAge));
    }
    remove_stale_temp_files(dir.path(), "config.json");
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"config.json"});
    EXPECT_EQ(read_file(target), "old");
}

TEST(WriteFileAtomic, AReplacedFileKeepsItsModeANewOneTakesTheUmask) {
    struct Case {
        const char* name;
        mode_t umask;
        int before;  // the old file's mode; -1: no file
        mode_t after;
    };
    // A replaced file keeps its mode whatever the umask: 0644 stays 0644 under 077, which cuts a
    // new file to 0600. A read-only file can be replaced too, as a rename needs write permission
    // on the directory, not on the file.
    const std::vector<Case> cases = {
        {"private file under 022", 022, 0600, 0600},
        {"group-readable file under 022", 022, 0640, 0640},
        {"world-readable file under 077", 077, 0644, 0644},
        {"read-only file", 022, 0400, 0400},
        {"new file under 022", 022, -1, 0644},
        {"new file under 077", 077, -1, 0600},
        {"new file under 0", 0, -1, 0666},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir{"tavrix-atomic"};
        const fs::path target = dir.path() / "config.json";
        if (c.before >= 0) {
            write_file(target, "old");
            ASSERT_EQ(::chmod(target.c_str(), static_cast<mode_t>(c.before)), 0);
        }
        {
            const Umask mask(c.umask);
            ASSERT_FALSE(write_file_atomic(target, "new"));
        }
        EXPECT_EQ(read_file(target), "new");
        EXPECT_EQ(mode_of(target), c.after);
        // and again over the file just written
        {
            // By now a file exists in the -1 cases too, so its mode is kept this time, not worked
            // out from the umask; both ways must agree.
            const Umask mask(c.umask);
            ASSERT_FALSE(write_file_atomic(target, "newer"));
        }
        EXPECT_EQ(mode_of(target), c.after);
    }
    // a link is replaced by a file with the mode of what it pointed to
    TempDir dir{"tavrix-atomic"};
    write_file(dir.path() / "elsewhere", "keep");
    ASSERT_EQ(::chmod((dir.path() / "elsewhere").c_str(), 0600), 0);
    fs::create_symlink(dir.path() / "elsewhere", dir.path() / "config.json");
    const Umask mask(022);
    ASSERT_FALSE(write_file_atomic(dir.path() / "config.json", "new"));
    EXPECT_FALSE(fs::is_symlink(dir.path() / "config.json"));
    // A new file under 022 would get 0644, so 0600 shows that the mode came from the link's
    // target.
    EXPECT_EQ(mode_of(dir.path() / "config.json"), 0600u);
}

TEST(MoveAside, RepeatedStampsKeepEveryCopy) {
    TempDir dir{"tavrix-atomic"};
    const fs::path file = dir.path() / "game_notes.json";
    // a directory in the way of a name is passed over too
    fs::create_directory(dir.path() / "game_notes.json.corrupt-7-2");
    // The first copy under a stamp takes the plain name, and later ones add -1, -2 and so on. With
    // stamp 7 the directory above holds -2, so the third copy goes to -3.
    const std::vector<std::pair<std::int64_t, std::string>> moves = {
        {0, "game_notes.json.corrupt-0"}, {0, "game_notes.json.corrupt-0-1"}, {0, "game_notes.json.corrupt-0-2"},
        {7, "game_notes.json.corrupt-7"}, {7, "game_notes.json.corrupt-7-1"}, {7, "game_notes.json.corrupt-7-3"},
    };
    std::set<std::string> expected{"game_notes.json.corrupt-7-2"};
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const auto& [stamp, name] = moves[i];
        SCOPED_TRACE(name);
        const std::string content = "unreadable " + std::to_string(i);
        write_file(file, content);
        fs::path moved;
        ASSERT_FALSE(move_aside(file, stamp, moved));
        EXPECT_EQ(moved, dir.path() / name);
        EXPECT_EQ(read_file(moved), content);
        expected.insert(name);
        EXPECT_EQ(names_in(dir.path()), expected) << "the file left its place and no copy was written over";
    }
    for (std::size_t i = 0; i < moves.size(); ++i)
        EXPECT_EQ(read_file(dir.path() / moves[i].second), "unreadable " + std::to_string(i));
    // nothing to move: the system's error, nothing made
    fs::path moved;
    EXPECT_EQ(move_aside(file, 9, moved), std::error_code(ENOENT, std::system_category()));
    EXPECT_EQ(names_in(dir.path()), expected);
}

TEST(RemoveStaleTempFiles, RemovesOnlyTheTemporaryFilesOfThatName) {
    TempDir dir{"tavrix-atomic"};
    const fs::path d = dir.path();
    // A match is the exact name, then .tmp- and at least one more character: -x and the longer
    // numbered form go, a bare .tmp- stays. Another character in place of the dot, or text before
    // the name, is no match.
    for (const char* name : {"config.json", "config.json.tmp-Ab3dE9", "config.json.tmp-4711-123456789",
                             "config.json.tmp-x", "config.json.tmp-", "config.json.bak", "config.jsonXtmp-abcdef",
                             "notes.json", "notes.json.tmp-Ab3dE9", "xconfig.json.tmp-Ab3dE9", "tmp-config.json"})
        write_file(d / name, "x");
    write_file(d / "outside", "target of a link");
    fs::create_symlink(d / "outside", d / "config.json.tmp-link00");
    fs::create_directory(d / "config.json.tmp-adir00");
    write_file(d / "config.json.tmp-adir00" / "inner", "x");
    // Ages everything made so far, the directory included, so what survives of these does so by
    // its name or kind, not its age. Files made below start fresh.
    for (const auto& n : names_in(d)) ASSERT_TRUE(make_older(d / n, kStaleTempFileAge));
    // written a moment short of the age: another save may be writing them
    write_file(d / "config.json.tmp-fresh0", "x");
    write_file(d / "config.json.tmp-almost", "x");
    // The five seconds are a margin for the time the test itself takes before the sweep.
    ASSERT_TRUE(make_older(d / "config.json.tmp-almost", kStaleTempFileAge - std::chrono::seconds(5)));
    // Its target was aged above, so this link survives only if the age is read from the link
    // itself.
    fs::create_symlink(d / "outside", d / "config.json.tmp-flink0");
    // stamped ahead of now (a clock set back since): within the age kept, beyond it and far beyond it removed
    for (const char* name : {"config.json.tmp-ahead0", "config.json.tmp-ahead2", "config.json.tmp-y2300a"})
        write_file(d / name, "x");
    // A negative age moves the stamp forward. Thirty seconds ahead is kept and 120 is removed, so
    // a new tolerance outside that range means changing these offsets.
    ASSERT_TRUE(make_older(d / "config.json.tmp-ahead0", -std::chrono::seconds(30)));
    ASSERT_TRUE(make_older(d / "config.json.tmp-ahead2", -std::chrono::seconds(120)));
    // Ageing by now minus a fixed second puts the stamp on that second, whenever the test runs. It
    // lies beyond the roughly 9.22 billion seconds that signed 64-bit nanoseconds can hold, so a
    // count from 1970 in that form would overflow.
    ASSERT_TRUE(make_older(d / "config.json.tmp-y2300a", std::chrono::seconds(std::time(nullptr) - 10'413'792'000)));
    remove_stale_temp_files(d, "config.json");
    EXPECT_EQ(names_in(d), (std::set<std::string>{"config.json", "config.json.tmp-", "config.json.bak",
                                                  "config.jsonXtmp-abcdef", "notes.json", "notes.json.tmp-Ab3dE9",
                                                  "xconfig.json.tmp-Ab3dE9", "tmp-config.json", "outside",
                                                  "config.json.tmp-adir00", "config.json.tmp-fresh0",
                                                  "config.json.tmp-almost", "config.json.tmp-flink0",
                                                  "config.json.tmp-ahead0"}));
    EXPECT_EQ(read_file(d / "outside"), "target of a link") << "a link is removed, not what it points to";
    EXPECT_TRUE(fs::exists(d / "config.json.tmp-adir00" / "inner"));
    // a directory that does not exist is no error
    remove_stale_temp_files(d / "absent", "config.json");
    // A regular file in place of the directory is tolerated too; both calls pass by returning
    // without an exception.
    remove_stale_temp_files(d / "config.json", "config.json");
}

}  // namespace
}  // namespace tavrix::base
