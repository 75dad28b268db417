/*
 * Builds gzip bodies in memory with zlib. One function compresses its input in a single finishing
 * call; the other compresses at most three MiB of zeros, repeats the compressed bytes for the
 * rest, and writes the end of the stream by hand. Both feed a wrapper that owns the zlib state, so
 * the order of feeds shapes the output.
 */
#include "support/gzip.hpp"

#include <stdexcept>
#include <vector>

#include <zlib.h>

namespace tavrix::test {

namespace {

constexpr std::size_t kMiB = 1 << 20;

class Deflater {
public:
    Deflater() {
        // Adding 16 to the 15 window bits selects the gzip header and trailer instead of zlib's.
        if (deflateInit2(&z_, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("deflateInit2 failed");
    }
    ~Deflater() { deflateEnd(&z_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    std::string feed(std::string_view in, int flush) {
        std::string out;
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        // zlib counts input in a uInt, so one call must stay below 4 GiB.
        z_.avail_in = static_cast<uInt>(in.size());
        char buf[1 << 16];
        int rc = Z_OK;
        do {
            z_.next_out = reinterpret_cast<Bytef*>(buf);
            z_.avail_out = sizeof buf;
            rc = deflate(&z_, flush);
            if (rc == Z_STREAM_ERROR) throw std::runtime_error("deflate failed");
            // A completely filled buffer may mean more output is pending, so the loop goes round
            // again. Z_BUF_ERROR then only means nothing was left, and is not treated as a
            // failure.
            out.append(buf, sizeof buf - z_.avail_out);
        } while (z_.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
        return out;
    }

private:
    z_stream z_{};
};

void put_le32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

}  // namespace

std::string gzip(std::string_view bytes) {
    Deflater d;
    return d.feed(bytes, Z_FINISH);
}

std::string gzip_of_zeros(std::uint64_t total) {
    if (total == 0 || total % kMiB != 0) throw std::invalid_argument("gzip_of_zeros: a multiple of 1 MiB");
    const std::string zeros(kMiB, '\0');
    Deflater d;
    // A full flush ends each MiB on a byte boundary with the window forgotten, so the next MiB compresses alike.
    std::string out = d.feed(zeros, Z_FULL_FLUSH);
    const std::uint64_t chunks = total / kMiB;
    if (chunks > 1) {
        // The first MiB's output also carries the gzip header, so the second is the one to repeat.
        const std::string repeated = d.feed(zeros, Z_FULL_FLUSH);
        if (chunks > 2 && d.feed(zeros, Z_FULL_FLUSH) != repeated)
            throw std::runtime_error("gzip_of_zeros: the compressed MiB does not repeat");
        out.reserve(out.size() + repeated.size() * (chunks - 1) + 10);
        for (std::uint64_t i = 1; i < chunks; ++i) out += repeated;
    }
    // The last block (empty, fixed codes, final), then the CRC-32 and the length modulo 2^32 of the whole input.
    out += std::string("\x03\x00", 2);
    const uLong mib_crc = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(zeros.size()));
    uLong crc = mib_crc;
    // Derives the whole CRC from one MiB's CRC without reading the zeros again; 3 MiB takes two
    // combines.
    for (std::uint64_t i = 1; i < chunks; ++i) crc = crc32_combine(crc, mib_crc, static_cast<z_off_t>(kMiB));
    put_le32(out, static_cast<std::uint32_t>(crc));
    // 4 GiB is stored as length 0.
    put_le32(out, static_cast<std::uint32_t>(total & 0xffffffffu));
    return out;
}

}  // namespace tavrix::test
