#include "base/allocator.hpp"

#include <malloc.h>

namespace tavrix::base {

void settle_allocator() {
    // A bound set by the program is kept: the allocator no longer moves it (nor the trim bound).
    ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
}

}  // namespace tavrix::base
