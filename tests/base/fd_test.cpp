#include "base/fd.hpp"

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tavrix::base {
namespace {

TEST(WriteAll, WholeBufferThroughShortWritesAndTheFailingWritesError) {
    // A pipe takes 64 KiB at a time: 3 MiB arrive through many short writes, every byte in order.
    int p[2];
    ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
    std::string sent(3 << 20, '\0');
    for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7 + i / 65536);
    std::string got;
    std::thread reader([&] {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(p[0], buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
        }
    });
    EXPECT_FALSE(write_all(p[1], sent));
    EXPECT_FALSE(write_all(p[1], ""));
    ::close(p[1]);
    reader.join();
    ::close(p[0]);
    EXPECT_EQ(got.size(), sent.size());
    EXPECT_TRUE(got == sent);

    // no reader left: the write's own error
    ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
    ::close(p[0]);
    const auto old = std::signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(write_all(p[1], "x"), std::error_code(EPIPE, std::system_category()));
    std::signal(SIGPIPE, old);
    ::close(p[1]);
    EXPECT_EQ(write_all(-1, "x"), std::error_code(EBADF, std::system_category()));
}

TEST(Fd, ClosesItsDescriptorOnEveryWayOut) {
    int p[2];
    ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
    try {
        const Fd reader(p[0]);
        throw 1;
    } catch (int) {
    }
    { const Fd writer(p[1]); }
    EXPECT_EQ(::fcntl(p[0], F_GETFD), -1);
    EXPECT_EQ(::fcntl(p[1], F_GETFD), -1);
    { const Fd none(-1); }
}

}  // namespace
}  // namespace tavrix::base
