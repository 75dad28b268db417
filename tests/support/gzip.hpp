#pragma once
// Gzip bodies for tests of content decoding and of the body bound.
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrix::test {

// The gzip stream of `bytes`.
std::string gzip(std::string_view bytes);

// A valid gzip stream of `total` zero bytes (a multiple of 1 MiB), built without compressing them all: after the
// first, every MiB compresses to the same bytes. 4 GiB take about 4 MB.
std::string gzip_of_zeros(std::uint64_t total);

}  // namespace tavrix::test
