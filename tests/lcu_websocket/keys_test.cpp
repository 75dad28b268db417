// The relay's opening-handshake keys and frame masks: many sessions of one process, begun from every worker of its
// runtime, against a loopback WSS peer that reads the frames as bytes and so sees every mask.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <barrier>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "base/ascii.hpp"
#include "base/base64.hpp"
#include "lcu_websocket/relay.hpp"
#include "support/recording_app.hpp"
#include "support/test_ca.hpp"

namespace tavrix {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// A small WebSocket server on the loopback address, run by one thread, answers each upgrade by
// hand and keeps the key and the frame masks of the client as raw bytes. The test occupies all
// workers of a runtime at once, lets them run fifty relay sessions against that server, and waits
// for the futures before it reads the record. It then cuts the keys into 4-byte pieces, puts them
// in one table with the masks, and expects no piece twice. Random state that two workers or two
// sessions shared or seeded alike would show up as a repeat.
std::string accept_for(const std::string& key) {
    const std::string text = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha1(), nullptr);
    // The length is the 20 bytes SHA-1 wrote, not the size of the buffer; they encode to 28
    // characters.
    return base::base64_encode(std::string_view(reinterpret_cast<const char*>(digest), size));
}

// A WebSocket server over TLS on 127.0.0.1 that reads frames byte by byte: it records each upgrade's key and the
// mask of every frame the client sends, closes the session after the three subscriptions (a close frame, then
// TLS's close_notify) and reads the client's close frame.
class FrameRecordingServer {
public:
    struct Session {
        std::string key;
        std::vector<std::string> masks;  // 4 bytes each, in frame order
    };

    FrameRecordingServer() {
        const auto& cert = test::test_certificate();
        tls_.use_certificate_chain_file(cert.cert_file);
        tls_.use_private_key_file(cert.key_file, asio::ssl::context::pem);
        // Port 0 lets the system choose a free port, which is read back once the acceptor is
        // bound.
        const tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), 0);
        acceptor_.open(ep.protocol());
        acceptor_.bind(ep);
        acceptor_.listen();
        port_ = acceptor_.local_endpoint().port();
        // Spawned before the thread starts, because run() returns at once when the context has no
        // work. The acceptor already listens, so a client may connect as soon as the constructor
        // is done.
        asio::co_spawn(io_, accept_loop(), asio::detached);
        thread_ = std::thread([this] { io_.run(); });
    }
    ~FrameRecordingServer() {
        // The accept loop would otherwise keep run() busy and join() would wait forever.
        io_.stop();
        thread_.join();
    }

    std::uint16_t port() const { return port_; }
    // A copy made under the lock, since the server's thread may still be adding sessions.
    std::vector<Session> sessions() const {
        std::lock_guard lk(m_);
        return sessions_;
    }

private:
    asio::awaitable<void> accept_loop() {
        for (;;) {
            boost::system::error_code ec;
            tcp::socket socket = co_await acceptor_.async_accept(asio::redirect_error(asio::use_awaitable, ec));
            if (ec) co_return;
            // Each connection gets its own coroutine, so sessions begun together by several
            // workers are served side by side.
            asio::co_spawn(io_, serve(std::move(socket)), asio::detached);
        }
    }

    // Reads until `in` holds at least n bytes.
    static asio::awaitable<void> fill(asio::ssl::stream<tcp::socket>& s, std::string& in, std::size_t n) {
        // May read more than n bytes; the surplus stays in `in` for the next frame. With 2 bytes
        // held and 10 arriving, the string grows to 4098 and is cut back to 12. The end of the
        // stream throws and ends the session in serve().
        while (in.size() < n) {
            const std::size_t before = in.size();
            in.resize(before + 4096);
            const std::size_t got = co_await s.async_read_some(asio::buffer(in.data() + before, 4096),
                                                               asio::use_awaitable);
            in.resize(before + got);
        }
    }

    asio::awaitable<void> serve(tcp::socket socket) {
        try {
            asio::ssl::stream<tcp::socket> s(std::move(socket), tls_);
            co_await s.async_handshake(asio::ssl::stream_base::server, asio::use_awaitable);
            std::string in;
            const std::size_t head_size =
                co_await asio::async_read_until(s, asio::dynamic_buffer(in), "\r\n\r\n", asio::use_awaitable);
            const std::string head = in.substr(0, head_size);
            // The read may have gone past the blank line, so only the head is removed and the
            // bytes of an early frame are kept.
            in.erase(0, head_size);
            Session seen;
            for (std::size_t at = 0, end; (end = head.find("\r\n", at)) != std::string::npos; at = end + 2) {
                const std::string line = head.substr(at, end - at);
                const std::size_t colon = line.find(':');
                if (colon != std::string::npos && base::ascii_iequals(line.substr(0, colon), "sec-websocket-key"))
                    seen.key = line.substr(line.find_first_not_of(' ', colon + 1));
            }
            const std::string answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                       "Sec-WebSocket-Accept: " + accept_for(seen.key) + "\r\n\r\n";
            co_await asio::async_write(s, asio::buffer(answer), asio::use_awaitable);

            int texts = 0;
            for (;;) {
                co_await fill(s, in, 2);
                // Goes through unsigned char because a plain char may be negative for bytes from
                // 0x80 on. It looks into `in` at each call and so stays valid when fill() has
                // grown the string.
                const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(in[i]); };
                const unsigned opcode = byte(0) & 0x0F;
                const bool masked = (byte(1) & 0x80) != 0;
                // The low seven bits are the length itself up to 125. The value 126 announces a
                // 16-bit length in the next two bytes, high byte first: 0x01 0x2C is 300.
                std::size_t length = byte(1) & 0x7F;
                std::size_t at = 2;
                if (length == 126) {
                    co_await fill(s, in, 4);
                    length = (std::size_t{byte(2)} << 8) | byte(3);
                    at = 4;
                } else if (length == 127) {
                    throw std::runtime_error("unexpected frame size");
                }
                // A masked 48-byte text has its mask at bytes 2 to 5 and takes 2 + 4 + 48 = 54
                // bytes in all. The payload is dropped without unmasking it, as only the mask
                // matters here.
                co_await fill(s, in, at + (masked ? 4 : 0) + length);
                if (masked) seen.masks.push_back(in.substr(at, 4));
                in.erase(0, at + (masked ? 4 : 0) + length);
                // The opcode is tested first, so the counter moves for text frames alone and the
                // close frame goes out once, after the third.
                if (opcode == 1 && ++texts == 3) {
                    const std::string close("\x88\x02\x03\xE8", 4);  // normal closure
                    co_await asio::async_write(s, asio::buffer(close), asio::use_awaitable);
                }
                // The client's close frame ends the loop after its mask was stored, which makes it
                // the fourth mask of the session.
                if (opcode == 8) break;
            }
            {
                // Stored before the TLS shutdown begins, so a client that waits for the end of the
                // stream finds its session already recorded.
                std::lock_guard lk(m_);
                sessions_.push_back(std::move(seen));
            }
            boost::system::error_code ec;
            co_await s.async_shutdown(asio::redirect_error(asio::use_awaitable, ec));
        } catch (const std::exception&) {
            // A session that broke off is not recorded.
        }
    }

    mutable std::mutex m_;
    std::vector<Session> sessions_;
    asio::io_context io_{1};
    asio::ssl::context tls_{asio::ssl::context::tls_server};
    tcp::acceptor acceptor_{io_};
    std::uint16_t port_ = 0;
    std::thread thread_;
};

TEST(LcuRelayKeys, NoKeyOrMaskRepeatsAcrossSessionsAndWorkers) {
    constexpr std::size_t kSessions = 50;
    FrameRecordingServer server;
    rt::Runtime runtime;  // the machine's own worker count
    const std::size_t workers = runtime.worker_count();
    test::RecordingApp app;

    // One starter per worker: each holds its worker at the barrier until all have one, then runs its share.
    std::barrier start(static_cast<std::ptrdiff_t>(workers));
    std::mutex m;
    std::set<std::thread::id> threads;
    std::vector<std::string> failures;
    std::vector<std::future<void>> starters;
    for (std::size_t w = 0; w < workers; ++w) {
        // The first kSessions % workers starters take one session more. With 8 workers, two run 7
        // and six run 6: 14 + 36 = 50.
        const std::size_t share = kSessions / workers + (w < kSessions % workers ? 1 : 0);
        // The lambda captures nothing and takes all it needs as parameters, because the lambda
        // object is gone after this statement while the coroutine runs on. The references stay
        // valid since the test waits for all starters before its locals end.
        starters.push_back(runtime.spawn_future([](std::barrier<>& start, std::mutex& m, std::set<std::thread::id>& threads,
                                                   std::vector<std::string>& failures, std::uint16_t port,
                                                   host::AppHandle& app, std::size_t share) -> Task<void> {
            {
                // The lock must be released before the barrier: a starter that waited there with
                // it would keep the others from ever arriving.
                std::lock_guard lk(m);
                threads.insert(std::this_thread::get_id());
            }
            // Blocks the thread instead of suspending the coroutine, so a worker that waits here
            // cannot pick up a second starter.
            start.arrive_and_wait();
            for (std::size_t i = 0; i < share; ++i) {
                auto r = co_await lcu_websocket::run_lcu_websocket_session(port, "pw", app);
                if (!r) {
                    std::lock_guard lk(m);
                    failures.push_back(r.error());
                }
            }
        }(start, m, threads, failures, server.port(), app, share)));
    }
    for (auto& s : starters) s.get();
    // As many distinct threads as workers means that each worker began a share.
    EXPECT_EQ(threads.size(), workers);
    EXPECT_TRUE(failures.empty()) << failures.front();

    const auto sessions = server.sessions();
    ASSERT_EQ(sessions.size(), kSessions);
    std::set<std::string> keys;
    std::map<std::string, int> words;  // every 4-byte piece of every key, and every mask
    for (const auto& s : sessions) {
        keys.insert(s.key);
        const std::string raw = base::base64_decode(s.key).value_or("");
        ASSERT_EQ(raw.size(), 16u) << s.key;
        // Four pieces per key and four masks make 8 words per session and 400 in all. Among 400
        // random 32-bit words there are 79800 pairs, so a chance repeat comes about once in 54000
        // runs.
        for (std::size_t i = 0; i < 16; i += 4) ++words[raw.substr(i, 4)];
        EXPECT_EQ(s.masks.size(), 4u);  // three subscriptions and the answer to the close frame
        for (const auto& mask : s.masks) ++words[mask];
    }
    EXPECT_EQ(keys.size(), kSessions);
    int repeated = 0;
    // Counts the distinct words that occur more than once, not their occurrences.
    for (const auto& [word, n] : words) repeated += n > 1 ? 1 : 0;
    EXPECT_EQ(repeated, 0) << "of " << words.size() << " distinct 4-byte pieces";
}

}  // namespace
}  // namespace tavrix
