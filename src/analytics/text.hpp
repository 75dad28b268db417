#pragma once
// Small helpers of the analyses: integer sums that wrap instead of overflowing, fixed-point number texts and
// Unicode upper-casing.
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrix::analytics {

// Two's-complement sums and differences: computed unsigned, so a hostile record can never overflow a signed value.
constexpr std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrapping_sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
constexpr std::int64_t wrapping_add(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
constexpr std::int64_t wrapping_sub(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

// The number with exactly `decimals` fractional digits, rounded from its exact binary value, an exact half to the
// even neighbour ("62.5" -> "62" with none, "2.25" -> "2.2" with one). Independent of the process locale.
std::string fixed(double value, int decimals);

// Full Unicode upper-casing, the same in every locale ("straße" -> "STRASSE").
std::string unicode_upper(std::string_view text);

}  // namespace tavrix::analytics
