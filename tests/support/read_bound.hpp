#pragma once
// The largest answer a reader with a memory limit still takes: bodies of n repeated items, and the most items with
// which the reader reads one within a limit.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tavrix::test {

// `head`, `n` times `item` separated by commas, `tail`.
inline std::string repeated_items(std::string_view head, std::size_t n, std::string_view item,
                                  std::string_view tail) {
    std::string s(head);
    s.reserve(head.size() + n * (item.size() + 1) + tail.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) s += ',';
        s += item;
    }
    return s.append(tail);
}

// The least limit with which `reads(limit)` holds.
inline std::size_t least_limit(const std::function<bool(std::size_t)>& reads) {
    std::size_t lo = 0, hi = std::size_t{1} << 40;  // fails with lo - 1 (none below 0), reads with hi
    if (reads(0)) return 0;
    while (lo + 1 < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        (reads(mid) ? hi : lo) = mid;
    }
    return hi;
}

// For a reader that counts the same bytes for each item (what it holds with n items is a + b n): the most items
// with which `reads(n, limit)` holds, from the least limits of small texts. The caller checks it at `limit`: with
// it the text reads, with one item more it does not.
inline std::size_t most_items(std::size_t limit, const std::function<bool(std::size_t, std::size_t)>& reads) {
    constexpr std::size_t kProbe = 1000;
    const std::size_t base = least_limit([&](std::size_t l) { return reads(1, l); });
    const std::size_t probe = least_limit([&](std::size_t l) { return reads(1 + kProbe, l); });
    const std::size_t per_item = (probe - base) / kProbe;
    return limit < base ? 0 : 1 + (limit - base) / per_item;
}

}  // namespace tavrix::test
