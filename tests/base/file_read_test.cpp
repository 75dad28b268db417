#include "base/file_read.hpp"

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/files.hpp"

using tavrix::test::names_in;
using tavrix::test::TempDir;
using tavrix::test::write_file;

namespace tavrix::base {
namespace {

namespace fs = std::filesystem;
using Status = FileRead::Status;

struct Case {
    const char* name;
    std::size_t max_bytes;
    // Puts something at the path; returns false when this system cannot make it.
    bool (*make)(const fs::path& path);
    Status status;
    int error;  // 0: no error code
    std::string bytes;
};

bool make_nothing(const fs::path&) { return true; }
bool make_text(const fs::path& p) {
    write_file(p, "[1,2]");
    return true;
}
bool make_empty(const fs::path& p) {
    write_file(p, "");
    return true;
}
bool make_dir(const fs::path& p) { return fs::create_directory(p); }
bool make_fifo(const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; }
bool make_zero_link(const fs::path& p) { return ::symlink("/dev/zero", p.c_str()) == 0; }
bool make_null_link(const fs::path& p) { return ::symlink("/dev/null", p.c_str()) == 0; }
bool make_text_link(const fs::path& p) {
    write_file(p.parent_path() / "target.json", "[1,2]");
    return ::symlink("target.json", p.c_str()) == 0;
}
bool make_dangling_link(const fs::path& p) { return ::symlink("gone.json", p.c_str()) == 0; }
// 200 MB that take no room on disk.
bool make_sparse(const fs::path& p) {
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ok = ::ftruncate(fd, 200'000'000) == 0;
    ::close(fd);
    return ok;
}
// A file whose size says nothing of what it holds: reads bring more than the stat told.
bool make_proc_link(const fs::path& p) { return ::symlink("/proc/self/status", p.c_str()) == 0; }

TEST(ReadRegularFile, AnswersEveryKindOfFileWithoutWaitingOrGrowing) {
    const std::vector<Case> cases = {
        {"regular file", 64, make_text, Status::Ok, 0, "[1,2]"},
        {"empty file", 64, make_empty, Status::Ok, 0, ""},
        {"exactly the bound", 5, make_text, Status::Ok, 0, "[1,2]"},
        {"one byte over the bound", 4, make_text, Status::TooLarge, EFBIG, ""},
        {"link to a regular file", 64, make_text_link, Status::Ok, 0, "[1,2]"},
        {"no file", 64, make_nothing, Status::Missing, ENOENT, ""},
        {"dangling link", 64, make_dangling_link, Status::Missing, ENOENT, ""},
        {"directory", 64, make_dir, Status::NotRegular, EISDIR, ""},
        {"fifo", kMaxDataFileBytes, make_fifo, Status::NotRegular, 0, ""},
        {"link to /dev/zero", kMaxDataFileBytes, make_zero_link, Status::NotRegular, 0, ""},
        {"link to /dev/null", kMaxDataFileBytes, make_null_link, Status::NotRegular, 0, ""},
        {"200 MB sparse file", kMaxDataFileBytes, make_sparse, Status::TooLarge, EFBIG, ""},
        {"file longer than its size", 16, make_proc_link, Status::TooLarge, EFBIG, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir{"tavrix-read"};
        const fs::path path = dir.path() / "data.json";
        ASSERT_TRUE(c.make(path));
        const auto before = names_in(dir.path());
        // A second end held open keeps a pipe from ending: a reader that waits on it would never return.
        const int writer = c.make == make_fifo ? ::open(path.c_str(), O_RDWR | O_CLOEXEC) : -1;
        auto pending = std::async(std::launch::async, [&] { return read_regular_file(path, c.max_bytes); });
        const bool answered = pending.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        if (writer >= 0) ::close(writer);  // lets a reader that waited go
        ASSERT_TRUE(answered) << "no answer within 5 s";
        const FileRead got = pending.get();
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.error.value(), c.error);
        EXPECT_EQ(got.bytes, c.bytes);
        EXPECT_LE(got.bytes.capacity(), std::max<std::size_t>(c.max_bytes + 1, 64));
        EXPECT_EQ(names_in(dir.path()), before);
    }
}

TEST(ReadRegularFile, ErrorTexts) {
    FileRead fifo;
    fifo.status = Status::NotRegular;
    EXPECT_EQ(fifo.error_text(), "Not a regular file");
    FileRead dir;
    dir.status = Status::NotRegular;
    dir.error = {EISDIR, std::system_category()};
    EXPECT_EQ(dir.error_text(), "Is a directory");
    FileRead big;
    big.status = Status::TooLarge;
    big.error = {EFBIG, std::system_category()};
    EXPECT_EQ(big.error_text(), "File too large");
}

TEST(ReadRegularFile, UnreadableFileIsAnError) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TempDir dir{"tavrix-read"};
    const fs::path path = dir.path() / "data.json";
    write_file(path, "[]");
    fs::permissions(path, fs::perms::none);
    const FileRead got = read_regular_file(path, 64);
    EXPECT_EQ(got.status, Status::Error);
    EXPECT_EQ(got.error.value(), EACCES);
}

}  // namespace
}  // namespace tavrix::base
