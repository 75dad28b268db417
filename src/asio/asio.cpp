// The definitions of Asio and Beast that are not templates.
#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <random>

#include <boost/asio/impl/src.hpp>

// Beast's generator for WebSocket keys and frame masks (websocket/detail/prng.ipp) is left out and defined below:
// its ChaCha block counter moves on only every sixteenth block, so each thread's generator gives the same sixteen
// words fifteen or sixteen times over, and keys and masks recur within a thread and across sessions.
#define BOOST_BEAST_WEBSOCKET_DETAIL_PRNG_IPP
#include <boost/beast/src.hpp>

namespace boost::beast::websocket::detail {

namespace {

// One word from the kernel's random source (getrandom, the urandom pool): every key and every mask is drawn afresh,
// in every thread and every process.
std::uint32_t kernel_random_word() {
    std::uint32_t word = 0;
    auto* at = reinterpret_cast<unsigned char*>(&word);
    std::size_t got = 0;
    while (got < sizeof word) {
        const ssize_t n = ::getrandom(at + got, sizeof word - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            thread_local std::random_device device;  // a kernel without getrandom: the library's own device
            return device();
        }
    }
    return word;
}

}  // namespace

// Nothing to seed: the kernel's source needs no seed, and a seed sequence handed to seed_prng() is not used.
std::uint32_t const* prng_seed(std::seed_seq*) {
    static const std::uint32_t unused[8] = {};
    return unused;
}

// The same source for the stream's secure and fast settings.
generator make_prng(bool) { return &kernel_random_word; }

}  // namespace boost::beast::websocket::detail
