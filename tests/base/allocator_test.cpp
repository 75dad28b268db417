// The allocator's policy for large blocks: they stay mapped on their own, also after a larger one was freed.
#include <malloc.h>

#include <cstddef>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "base/allocator.hpp"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A block of `bytes` written through, so that it is made.
std::unique_ptr<char[]> block(std::size_t bytes) {
    std::unique_ptr<char[]> p(new char[bytes]);
    std::memset(p.get(), 1, bytes);
    asm volatile("" : : "g"(p.get()) : "memory");
    return p;
}

TEST(Allocator, LargeBlocksStayMappedAfterALargerOneWasFreed) {
    if (kSanitized) GTEST_SKIP() << "the sanitizer's allocator has its own policy";
    tavrix::base::settle_allocator();
    // freed: the allocator's own rule would now carve blocks up to this size from the arenas
    block(std::size_t{24} << 20).reset();
    for (const std::size_t bytes : {std::size_t{1} << 20, std::size_t{4} << 20, std::size_t{16} << 20}) {
        SCOPED_TRACE(bytes);
        const std::size_t mapped = ::mallinfo2().hblkhd;
        auto b = block(bytes);
        EXPECT_GE(::mallinfo2().hblkhd, mapped + bytes) << "mapped on its own";
        b.reset();
        EXPECT_EQ(::mallinfo2().hblkhd, mapped) << "handed back when freed";
    }
}

}  // namespace
