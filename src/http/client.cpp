#include "http/client.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include <curl/curl.h>
#include <pthread.h>

namespace tavrix::http {

namespace {

std::mutex g_hooks_mutex;
std::optional<TestHooks> g_hooks;

void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool is_loopback_host(std::string_view host) {
    return host == "127.0.0.1" || host == "localhost" || host == "::1" || host == "[::1]";
}

// Header names are tokens; values carry no control characters (no line breaks can be smuggled in).
bool valid_header(const Header& h) {
    if (h.name.empty()) return false;
    for (char ch : h.name) {
        auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7f || ch == ':' || ch == '(' || ch == ')' || ch == ',' || ch == '/' || ch == ';' ||
            ch == '<' || ch == '=' || ch == '>' || ch == '?' || ch == '@' || ch == '[' || ch == '\\' || ch == ']' ||
            ch == '{' || ch == '}' || ch == '"')
            return false;
    }
    for (char ch : h.value) {
        auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
    }
    return true;
}


// The libcurl that has every option a request relies on: the protocol limit (7.85.0) and the hook that refuses a
// resend (7.80.0).
constexpr unsigned kCurlVersionNeeded = 0x075500;
constexpr const char* kCurlVersionNeededText = "7.85.0";

// Why this libcurl cannot serve a client, or none.
std::optional<std::string> missing_curl_feature() {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    if (!info || info->version_num < kCurlVersionNeeded)
        return std::string("libcurl ") + kCurlVersionNeededText + " or later is required (this is " +
               (info && info->version ? info->version : "unknown") + ")";
    return std::nullopt;
}

// The pause after a turn of the transfer loop that curl could not take.
constexpr std::chrono::milliseconds kFailedTurnPause{100};

}  // namespace

std::string error_text(int code, const char* detail) {
    std::string text = detail ? detail : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    if (text.empty()) text = curl_easy_strerror(static_cast<CURLcode>(code));
    return text;
}

void set_test_hooks(std::optional<TestHooks> hooks) {
    std::lock_guard lk(g_hooks_mutex);
    g_hooks = std::move(hooks);
}

// ---- the transfer thread ----

struct Transfer {
    CURL* easy = nullptr;
    curl_slist* header_list = nullptr;
    std::string request_body;
    Response response;
    bool status_seen = false;  // a final status line arrived
    bool headers_done = false;
    std::uint64_t max_body = kDefaultMaxBodyBytes;
    // Times curl was about to send the request: a second time is its own resend on a new connection.
    int sends = 0;
    // Statuses answered from their status line and headers alone.
    std::vector<std::uint16_t> unread_body_statuses;
    // Why a callback stopped the transfer, told in place of curl's text (HeadersOnly: not a failure).
    enum class Stop : std::uint8_t { None, BodyBound, OutOfMemory, Resend, HeadersOnly } stopped = Stop::None;
    char errbuf[CURL_ERROR_SIZE] = {};
    std::optional<Result<Response, std::string>> result;
    rt::detail::WaiterPtr waiter;
    std::atomic<bool> cancelled{false};

    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (header_list) curl_slist_free_all(header_list);
    }
};

namespace {
std::string failure_text(const Transfer& t, CURLcode code) {
    switch (t.stopped) {
        case Transfer::Stop::BodyBound: return "answer larger than " + std::to_string(t.max_body) + " bytes";
        case Transfer::Stop::OutOfMemory: return "out of memory";
        case Transfer::Stop::Resend: return std::string(kResentRefused);
        case Transfer::Stop::None:
        case Transfer::Stop::HeadersOnly: break;
    }
    return error_text(code, t.errbuf);
}
}  // namespace

struct HttpClient::Engine {
    CURLM* multi = nullptr;
    CURLSH* share = nullptr;
    // The share is used from every thread that sets up or cleans up a handle: one lock per kind of shared data.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> share_locks;
    curl_slist* connect_to = nullptr;
    std::thread thread;
    // Test hook: answers in place of curl_multi_poll.
    std::function<CURLMcode()> poll_override;

    std::mutex m;
    std::condition_variable woken;  // beside curl's wake-up, for the pause after a failed turn
    std::deque<std::shared_ptr<Transfer>> incoming;
    bool stopping = false;    // the thread ends at its next turn
    bool closed = false;      // no request is taken any more
    bool cancel_all = false;  // every transfer ends at the next turn
    std::unordered_map<CURL*, std::shared_ptr<Transfer>> running;
    std::atomic<bool> cancel_pending{false};
    std::atomic<std::uint64_t> connects{0};

    // False once the client is shut down. Woken under the lock, while the multi handle surely exists.
    bool submit(std::shared_ptr<Transfer> t) {
        std::lock_guard lk(m);
        if (closed) return false;
        incoming.push_back(std::move(t));
        curl_multi_wakeup(multi);
        woken.notify_one();
        return true;
    }

    // Ends the transfer at its next turn of the loop, from any thread.
    void cancel(Transfer& t) {
        t.cancelled = true;
        cancel_pending = true;
        std::lock_guard lk(m);
        curl_multi_wakeup(multi);
        woken.notify_one();
    }

    // Refuses new requests and ends every transfer with "request cancelled"; their tasks resume.
    void shut_down() {
        std::lock_guard lk(m);
        closed = true;
        cancel_all = true;
        curl_multi_wakeup(multi);
        woken.notify_one();
    }

    void finish_cancelled() {
        std::vector<CURL*> ended;
        for (const auto& [easy, t] : running)
            if (t->cancelled) ended.push_back(easy);
        for (CURL* easy : ended) finish(easy, CURLE_ABORTED_BY_CALLBACK, true);
    }

    // Ends every transfer with `error`, or as cancelled when it is empty.
    void finish_all(const std::string& error) {
        std::deque<std::shared_ptr<Transfer>> waiting;
        {
            std::lock_guard lk(m);
            waiting.swap(incoming);
        }
        // Never added to the multi handle: removing them there is a no-op.
        for (auto& t : waiting) running.emplace(t->easy, std::move(t));
        std::vector<CURL*> ended;
        for (const auto& [easy, t] : running) ended.push_back(easy);
        for (CURL* easy : ended) finish(easy, CURLE_ABORTED_BY_CALLBACK, error.empty(), error);
    }

    void finish(CURL* easy, CURLcode code, bool cancelled = false, const std::string& error = {}) {
        auto it = running.find(easy);
        if (it == running.end()) return;
        auto t = std::move(it->second);
        running.erase(it);
        curl_multi_remove_handle(multi, easy);
        long opened = 0;
        if (curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &opened) == CURLE_OK && opened > 0)
            connects += static_cast<std::uint64_t>(opened);
        if (cancelled) {
            t->result.emplace(Err{std::string(kRequestCancelled)});
        } else if (!error.empty()) {
            t->result.emplace(Err{error});
        } else if (code == CURLE_OK || t->stopped == Transfer::Stop::HeadersOnly) {
            if (code == CURLE_OK) {
                long status = 0;
                curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
                t->response.status = static_cast<std::uint16_t>(status);
            }
            t->result.emplace(std::move(t->response));
        } else if (t->headers_done) {
            // The status and headers arrived; the body did not.
            t->response.body_error = failure_text(*t, code);
            if (t->stopped != Transfer::Stop::None) std::string().swap(t->response.body);  // the bound's worth
            t->result.emplace(std::move(t->response));
        } else {
            t->result.emplace(Err{failure_text(*t, code)});
        }
        auto waiter = std::move(t->waiter);
        t.reset();
        if (waiter) waiter->fire();
    }

    // After a turn that curl could not take: every transfer fails with curl's text, and the loop pauses before
    // the next turn, so that a lasting failure does not spin.
    void failed_turn(CURLMcode code) {
        finish_all(std::string("transfer failed: ") + curl_multi_strerror(code));
        std::unique_lock lk(m);
        woken.wait_for(lk, kFailedTurnPause, [&] { return stopping || cancel_all; });
    }

    void run() {
        for (;;) {
            std::deque<std::shared_ptr<Transfer>> batch;
            bool end_all = false;
            {
                std::lock_guard lk(m);
                if (stopping) break;
                end_all = std::exchange(cancel_all, false);
                batch.swap(incoming);
            }
            for (auto& t : batch) {
                CURL* easy = t->easy;
                running.emplace(easy, std::move(t));
                if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
                    finish(easy, CURLE_FAILED_INIT);
                }
            }
            if (end_all) finish_all({});
            if (cancel_pending.exchange(false)) finish_cancelled();
            int still = 0;
            if (const CURLMcode rc = curl_multi_perform(multi, &still); rc != CURLM_OK) {
                failed_turn(rc);
                continue;
            }
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg == CURLMSG_DONE) finish(msg->easy_handle, msg->data.result);
            }
            // Sleeps until a socket or one of curl's own timers needs a turn, or submit, cancel or stop wakes it.
            const CURLMcode rc = poll_override ? poll_override() : curl_multi_poll(multi, nullptr, 0, INT_MAX, nullptr);
            if (rc != CURLM_OK) failed_turn(rc);
        }
        // Whatever is left ends cancelled: the awaiting tasks resume (or, their runtime gone, stay dropped).
        finish_all({});
    }

    void stop() {
        {
            std::lock_guard lk(m);
            stopping = true;
            closed = true;
            curl_multi_wakeup(multi);
            woken.notify_one();
        }
        if (!thread.joinable()) return;
        // The last owner may be a task that the transfer thread resumed: the thread then ends on its own, keeping
        // the engine until it does.
        if (thread.get_id() == std::this_thread::get_id()) thread.detach();
        else thread.join();
    }

    ~Engine() {
        if (multi) curl_multi_cleanup(multi);
        if (share) curl_share_cleanup(share);
        if (connect_to) curl_slist_free_all(connect_to);
    }
};

HttpClient::HttpClient(ClientOptions options) : options_(std::move(options)) {}

namespace {
std::optional<std::string> set_required_options(CURL* e, Transfer* t);

// Whether this libcurl takes the options every request needs, tried on a handle of its own.
std::optional<std::string> probe_required_options() {
    CURL* e = curl_easy_init();
    if (!e) return std::string("failed to initialise curl");
    Transfer probe;
    probe.easy = e;
    return set_required_options(e, &probe);
}
}  // namespace

namespace {
// No exception may cross curl's C frames: a lock that cannot be taken ends the process.
void lock_share(CURL*, curl_lock_data data, curl_lock_access, void* user) noexcept {
    static_cast<HttpClient::Engine*>(user)->share_locks[static_cast<std::size_t>(data)].lock();
}
void unlock_share(CURL*, curl_lock_data data, void* user) noexcept {
    static_cast<HttpClient::Engine*>(user)->share_locks[static_cast<std::size_t>(data)].unlock();
}
}  // namespace

HttpClient::~HttpClient() {
    if (engine_) engine_->stop();
}

void HttpClient::shut_down() {
    if (engine_) engine_->shut_down();
}

std::uint64_t HttpClient::connections_opened() const { return engine_ ? engine_->connects.load() : 0; }

Result<std::shared_ptr<HttpClient>, std::string> HttpClient::create(ClientOptions options) {
    global_init();
    {
        std::lock_guard lk(g_hooks_mutex);
        if (g_hooks) {
            for (const auto& e : g_hooks->connect_to) options.connect_to.push_back(e);
            if (options.extra_ca_file.empty()) options.extra_ca_file = g_hooks->extra_ca_file;
        }
    }
    for (const auto& h : options.default_headers.all())
        if (!valid_header(h)) return Err{std::string("invalid default header: ") + h.name};
    if (!options.user_agent.empty()) {
        if (!validate_header_value(options.user_agent)) return Err{std::string("invalid user agent")};
    }

    if (auto missing = missing_curl_feature()) return Err{std::move(*missing)};
    if (auto refused = probe_required_options()) return Err{std::move(*refused)};

    std::function<CURLMcode()> poll_override;
    {
        std::lock_guard lk(g_hooks_mutex);
        if (g_hooks && g_hooks->poll_result)
            poll_override = [f = g_hooks->poll_result] { return static_cast<CURLMcode>(f()); };
    }
    std::shared_ptr<HttpClient> client(new HttpClient(std::move(options)));
    auto engine = std::make_shared<Engine>();
    engine->poll_override = std::move(poll_override);
    engine->multi = curl_multi_init();
    engine->share = curl_share_init();
    if (!engine->multi || !engine->share) return Err{std::string("failed to initialise curl")};
    curl_share_setopt(engine->share, CURLSHOPT_LOCKFUNC, &lock_share);
    curl_share_setopt(engine->share, CURLSHOPT_UNLOCKFUNC, &unlock_share);
    curl_share_setopt(engine->share, CURLSHOPT_USERDATA, engine.get());
    curl_share_setopt(engine->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(engine->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_multi_setopt(engine->multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
    for (const auto& e : client->options_.connect_to) {
        curl_slist* next = curl_slist_append(engine->connect_to, e.c_str());
        if (!next) return Err{std::string("out of memory")};
        engine->connect_to = next;
    }
    client->engine_ = engine;
    Engine* raw = engine.get();
    try {
        raw->thread = std::thread([engine = std::move(engine)] { engine->run(); });
    } catch (const std::system_error& e) {
        return Err{std::string("cannot start the transfer thread: ") + e.what()};
    }
    pthread_setname_np(raw->thread.native_handle(), "tavrix-http");
    return client;
}

namespace {
// Curl's callbacks stop the transfer by answering less than they were given; nothing may be thrown through curl.
size_t on_body(char* data, size_t size, size_t count, void* user) noexcept {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    std::string& body = t->response.body;
    if (n > t->max_body - body.size()) {
        t->stopped = Transfer::Stop::BodyBound;
        return 0;
    }
    try {
        // Grows by doubling, but never past the bound.
        if (body.size() + n > body.capacity())
            body.reserve(static_cast<std::size_t>(
                std::min<std::uint64_t>(t->max_body, std::max<std::uint64_t>(body.size() + n, 2 * body.capacity()))));
        body.append(data, n);
    } catch (...) {
        t->stopped = Transfer::Stop::OutOfMemory;
        return 0;
    }
    return n;
}

size_t read_header(Transfer* t, char* data, size_t size, size_t count);

// Called each time curl is about to send the request, on a new or a reused connection. Curl sends it again on a new
// connection when a reused one closes before an answer; the peer may have acted on it, so that second send is
// refused and the transfer fails.
int before_send(void* user, char*, char*, int, int) noexcept {
    auto* t = static_cast<Transfer*>(user);
    if (++t->sends > 1) {
        t->stopped = Transfer::Stop::Resend;
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

// The options without which a request is not sent: only HTTP and HTTPS, and the hook that refuses a resend. The
// error text, or none.
std::optional<std::string> set_required_options(CURL* e, Transfer* t) {
    if (curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") != CURLE_OK)
        return std::string("libcurl refused the protocol limit");
    if (curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &before_send) != CURLE_OK ||
        curl_easy_setopt(e, CURLOPT_PREREQDATA, t) != CURLE_OK)
        return std::string("libcurl refused the hook that keeps a request from being sent twice");
    return std::nullopt;
}

size_t on_header(char* data, size_t size, size_t count, void* user) noexcept {
    auto* t = static_cast<Transfer*>(user);
    try {
        return read_header(t, data, size, count);
    } catch (...) {
        t->stopped = Transfer::Stop::OutOfMemory;
        return 0;
    }
}

size_t read_header(Transfer* t, char* data, size_t size, size_t count) {
    std::string_view line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
        // A new status line (after 1xx answers or on each hop): start over.
        t->response.headers = Headers();
        const auto sp = line.find(' ');
        int status = 0;
        if (sp != std::string_view::npos) {
            for (std::size_t i = sp + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
                status = status * 10 + (line[i] - '0');
        }
        t->status_seen = status >= 200;
        t->response.status = static_cast<std::uint16_t>(status);
        t->headers_done = false;
        return size * count;
    }
    if (line.empty()) {
        if (!t->status_seen) return size * count;
        t->headers_done = true;
        // Complete without its body: the transfer stops here, before curl waits for any of it.
        if (std::find(t->unread_body_statuses.begin(), t->unread_body_statuses.end(), t->response.status) !=
            t->unread_body_statuses.end()) {
            t->stopped = Transfer::Stop::HeadersOnly;
            return 0;
        }
        return size * count;
    }
    const auto colon = line.find(':');
    if (colon != std::string_view::npos) {
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
        t->response.headers.add(std::string(line.substr(0, colon)), std::string(value));
    }
    return size * count;
}

std::string host_of(const std::string& url) {
    CURLU* u = curl_url();
    if (!u) return {};
    std::string host;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        char* h = nullptr;
        if (curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK && h) {
            host = h;
            curl_free(h);
        }
    }
    curl_url_cleanup(u);
    return host;
}
}  // namespace

Task<Result<Response, std::string>> HttpClient::send(Request request) {
    // The task keeps the engine, not the client: after the wait below nothing of the client is touched.
    std::shared_ptr<Engine> engine = engine_;
    auto t = std::make_shared<Transfer>();
    t->easy = curl_easy_init();
    if (!t->easy) co_return Err{std::string("failed to create a curl handle")};
    CURL* e = t->easy;

    // Headers: the client's defaults, each replaced by a request header of the same name.
    for (const auto& h : options_.default_headers.all()) {
        if (request.headers.contains(h.name)) continue;
        request.headers.add(h.name, h.value);
    }
    for (const auto& h : request.headers.all()) {
        if (!valid_header(h)) co_return Err{"invalid header: " + h.name};
        const std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
        curl_slist* next = curl_slist_append(t->header_list, line.c_str());
        if (!next) co_return Err{std::string("out of memory")};
        t->header_list = next;
    }
    // Empty values take curl's own headers away.
    std::vector<const char*> removed;
    if (request.body) removed.push_back("Expect:");
    if (!options_.curl_headers) {
        if (!request.headers.contains("Accept")) removed.push_back("Accept:");
        if (!request.headers.contains("Content-Type")) removed.push_back("Content-Type:");
    }
    for (const char* line : removed) {
        curl_slist* next = curl_slist_append(t->header_list, line);
        if (!next) co_return Err{std::string("out of memory")};
        t->header_list = next;
    }

    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    if (auto refused = set_required_options(e, t.get())) co_return Err{std::move(*refused)};
    curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    if (options_.curl_headers) curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_SHARE, engine_->share);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errbuf);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    t->max_body = request.max_body_bytes.value_or(options_.max_body_bytes);
    t->unread_body_statuses = std::move(request.unread_body_statuses);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
    // Concurrent requests to one host wait to share an HTTP/2 connection rather than each opening their own.
    curl_easy_setopt(e, CURLOPT_PIPEWAIT, 1L);
    if (t->header_list) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->header_list);
    if (!options_.user_agent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, options_.user_agent.c_str());
    if (options_.timeout.count() > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.timeout.count()));
    if (engine_->connect_to) curl_easy_setopt(e, CURLOPT_CONNECT_TO, engine_->connect_to);
    if (!options_.extra_ca_file.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, options_.extra_ca_file.c_str());
    const bool loopback = is_loopback_host(host_of(request.url));
    // A peer on this machine is reached directly, never through a proxy that the environment names.
    if (loopback) curl_easy_setopt(e, CURLOPT_PROXY, "");
    if (options_.certificates == CertPolicy::AcceptSelfSignedLoopback && loopback) {
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 0L);
    }

    switch (request.method) {
        case Method::Get: curl_easy_setopt(e, CURLOPT_HTTPGET, 1L); break;
        case Method::Post: curl_easy_setopt(e, CURLOPT_POST, 1L); break;
        default: curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, std::string(method_name(request.method)).c_str()); break;
    }
    if (request.body) {
        t->request_body = std::move(*request.body);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->request_body.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->request_body.data());
    } else if (request.method == Method::Post || request.method == Method::Put || request.method == Method::Patch) {
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, "");
    }

    // A cancellation of the awaiting operation (terminal, partial or total) ends the transfer with an error.
    // (Named, not temporaries of the co_await: g++ 12 may destroy such temporaries twice.)
    std::function<void(rt::detail::WaiterPtr)> park = [&t, &engine](rt::detail::WaiterPtr w) {
        t->waiter = std::move(w);
        if (!engine->submit(t)) {
            t->result.emplace(Err{std::string(kRequestCancelled)});
            std::exchange(t->waiter, nullptr)->fire();
        }
    };
    std::function<void()> on_cancel = [weak_engine = std::weak_ptr<Engine>(engine),
                                       weak_transfer = std::weak_ptr<Transfer>(t)] {
        auto en = weak_engine.lock();
        auto tr = weak_transfer.lock();
        if (en && tr) en->cancel(*tr);
    };
    co_await rt::detail::suspend(std::move(park), std::move(on_cancel));
    co_return std::move(*t->result);
}

}  // namespace tavrix::http
