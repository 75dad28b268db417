// Records the fsync and rename calls of this program (the definitions below take the place of the C library's
// for the code linked into it) to check the order of an atomic write's steps.
#include "base/atomic_file.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/files.hpp"

namespace {

struct Step {
    std::string what;  // "fsync file", "fsync dir", "rename"
    ino_t inode = 0;   // what was flushed, or what was renamed
};

std::mutex g_mutex;
std::vector<Step>* g_steps = nullptr;  // recording while set

void record(Step s) {
    std::lock_guard lock(g_mutex);
    if (g_steps) g_steps->push_back(std::move(s));
}

template <typename F>
F next_symbol(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
    static const auto real = next_symbol<int (*)(int)>("fsync");
    struct stat st{};
    if (::fstat(fd, &st) == 0) record({S_ISDIR(st.st_mode) ? "fsync dir" : "fsync file", st.st_ino});
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) {
    static const auto real = next_symbol<int (*)(const char*, const char*)>("rename");
    struct stat st{};
    record({"rename", ::stat(from, &st) == 0 ? st.st_ino : 0});
    return real(from, to);
}

namespace tavrix::base {
namespace {

ino_t inode_of(const std::filesystem::path& p) {
    struct stat st{};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_ino;
}

TEST(WriteFileAtomicOrder, FileFlushedThenRenamedThenDirectoryFlushed) {
    test::TempDir dir{"tavrix-atomic"};
    const auto target = dir.path() / "config.json";
    test::write_file(target, "old");
    std::vector<Step> steps;
    {
        std::lock_guard lock(g_mutex);
        g_steps = &steps;
    }
    const std::error_code ec = write_file_atomic(target, "new");
    {
        std::lock_guard lock(g_mutex);
        g_steps = nullptr;
    }
    ASSERT_FALSE(ec) << ec.message();
    const ino_t file = inode_of(target);
    const ino_t directory = inode_of(dir.path());
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].what, "fsync file");
    EXPECT_EQ(steps[0].inode, file);
    EXPECT_EQ(steps[1].what, "rename");
    EXPECT_EQ(steps[1].inode, file);
    EXPECT_EQ(steps[2].what, "fsync dir");
    EXPECT_EQ(steps[2].inode, directory);
}

}  // namespace
}  // namespace tavrix::base
