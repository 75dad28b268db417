/*
 * Finds the running client in the process table, reads its lockfile and keeps the shared
 * connection record current. probe_league_client picks the first matching process, writes its
 * arguments as one line of text, takes the install directory and region from that line and
 * resolves the directory to a local path. detection_pass runs this as a blocking job, stores port,
 * password and region in state.lcu_connection, and emits an event once the player's name and tag
 * are known. run_lcu_detection repeats the pass without end.
 */
#include "lcu/discovery.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>

#include "base/ascii.hpp"
#include "base/fd.hpp"
#include "base/file_read.hpp"
#include "base/utf8.hpp"
#include "host/app_handle.hpp"
#include "lcu/request.hpp"
#include "lcu/summoner.hpp"
#include "state/state.hpp"

namespace tavrix::lcu {

namespace {

// Slept on each normal way out of detection_pass, and by run_lcu_detection after a pass that
// threw, so the loop never spins.
constexpr auto kPause = std::chrono::seconds(5);

// Byte length of the Unicode white-space character that starts at s[i], or 0. The text is UTF-8.
std::size_t space_at(std::string_view s, std::size_t i) {
    // A position past the end reads as 0, which fits none of the sequences below, so a character
    // cut off by the end of the text is not white space.
    const auto b = [&](std::size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
    const unsigned c = b(0);
    if ((c >= 0x09 && c <= 0x0D) || c == 0x20) return 1;
    if (c == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;                   // U+0085, U+00A0
    if (c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;                     // U+1680
    if (c == 0xE2 && b(1) == 0x80 &&
        (b(2) <= 0x8A || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF) && b(2) >= 0x80)
        return 3;                                                                // U+2000-200A, 2028, 2029, 202F
    if (c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;                     // U+205F
    if (c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;                     // U+3000
    return 0;
}

// Byte length of the white-space character that ends s, or 0.
std::size_t space_before_end(std::string_view s) {
    // The character found must have exactly the length tried. For U+3000 (E3 80 80) the lengths 1
    // and 2 start on an 80 byte and fail, and 3 matches.
    for (std::size_t n : {1u, 2u, 3u}) {
        if (s.size() >= n && space_at(s, s.size() - n) == n) return n;
    }
    return 0;
}

bool has_unicode_space(std::string_view s) {
    // Stepping by bytes is enough: the sequences in space_at start with an ASCII byte or a lead
    // byte, so the middle of another character cannot match.
    for (std::size_t i = 0; i < s.size(); ++i)
        if (space_at(s, i) != 0) return true;
    return false;
}

// Expects a code point up to 0x10FFFF that is no surrogate; decode_utf16le sees to both. U+20AC,
// for example, takes the three-byte branch and gives E2 82 AC.
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string decode_utf16le(std::string_view bytes) {
    const std::size_t units = bytes.size() / 2;  // an odd last byte is dropped
    const auto unit = [&](std::size_t k) -> std::uint32_t {
        return static_cast<unsigned char>(bytes[2 * k]) | (static_cast<unsigned char>(bytes[2 * k + 1]) << 8);
    };
    std::string out;
    out.reserve(units);
    for (std::size_t k = 0; k < units; ++k) {
        const std::uint32_t u = unit(k);
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
            const std::uint32_t lo = unit(k + 1);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600. The extra ++k then skips the low half.
                append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                ++k;
                continue;
            }
        }
        // A surrogate without its partner becomes U+FFFD. Only that one unit is used up, so the
        // unit after it is still decoded on its own.
        append_utf8(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
    }
    return out;
}

// Takes decimal digits with an optional leading '+'. Empty text, a lone '+', another character or
// a value over 65535 gives none; leading zeros are accepted, so "00080" is 80.
std::optional<std::uint16_t> parse_port(std::string_view s) {
    std::size_t i = 0;
    if (!s.empty() && s[0] == '+') i = 1;
    if (i == s.size()) return std::nullopt;
    std::uint32_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint32_t>(s[i] - '0');
        // Checked after each digit, so `v` is at most 655359 at this point and cannot overflow
        // however long the text is.
        if (v > 65535) return std::nullopt;
    }
    return static_cast<std::uint16_t>(v);
}

// Reads from `fd` until end of file, appending to `out`; false on a read error.
bool read_rest(int fd, std::string& out) {
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(buf, static_cast<std::size_t>(n));
    }
}

// The whole file (opened relative to `dir`), or none. Small files of /proc.
std::optional<std::string> read_small_file(int dir, const char* name) {
    const base::Fd file(::openat(dir, name, O_RDONLY | O_CLOEXEC));
    const int fd = file.fd;
    if (fd < 0) return std::nullopt;
    std::string out;
    const bool ok = read_rest(fd, out);
    // Text cut short by a read error is dropped and not passed on as if it were the whole file.
    if (!ok) return std::nullopt;
    return out;
}

// A process's command line, read only as far as its first entry (argv[0]) unless that names the client: the walk
// reads most processes with one read. None when unreadable or empty, or when argv[0] is another program.
std::optional<std::string> read_client_cmdline(int dir, const char* name) {
    const base::Fd file(::openat(dir, name, O_RDONLY | O_CLOEXEC));
    const int fd = file.fd;
    if (fd < 0) return std::nullopt;
    std::string out;
    char buf[4096];
    bool ok = true;
    // Up to the end of argv[0]: until a chunk holds a NUL (the kernel hands the whole text when it fits) or the end.
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) ok = false;
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
        // Looking at the new chunk is enough: a NUL in an earlier one would already have ended the
        // loop.
        if (std::memchr(buf, '\0', static_cast<std::size_t>(n)) != nullptr) break;
    }
    // Without a NUL find() gives npos, and min() turns that into the whole text.
    const std::string_view argv0(out.data(), std::min(out.find('\0'), out.size()));
    // read_rest goes on where the loop stopped and appends to the same text, so a client's command
    // line comes back whole.
    if (ok && !out.empty() && is_client_program(argv0)) ok = read_rest(fd, out);
    else ok = false;
    if (!ok) return std::nullopt;
    return out;
}

// NUL-separated entries (argv, environ); a final NUL ends the last entry.
std::vector<std::string_view> split_nul(std::string_view data) {
    std::vector<std::string_view> out;
    // Empty entries in the middle are kept: "a\0\0b\0" gives "a", "" and "b". The views point into
    // `data`, which must outlive them.
    while (!data.empty()) {
        const std::size_t z = data.find('\0');
        out.push_back(data.substr(0, z));
        if (z == std::string_view::npos) break;
        data.remove_prefix(z + 1);
    }
    return out;
}

// The '=' must follow the name directly, so asking for HOME does not match an entry
// "HOMEDRIVE=C:". The first match wins, and "HOME=" gives an empty value, not none.
std::optional<std::string_view> env_value(const std::vector<std::string_view>& env, std::string_view name) {
    for (auto e : env) {
        if (e.size() > name.size() && e.substr(0, name.size()) == name && e[name.size()] == '=')
            return e.substr(name.size() + 1);
    }
    return std::nullopt;
}

// Keeps the walk to the entries named by digits alone, such as "1234", and passes over the others,
// such as "self".
bool is_pid(const char* name) {
    if (*name == '\0') return false;
    for (const char* p = name; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

}  // namespace

namespace {
// Guards g_tag; test_client_tag returns a copy taken under the lock, so no caller holds a
// reference to the shared text.
std::mutex g_tag_mutex;
std::string g_tag;
}  // namespace

void set_test_client_tag(std::string tag) {
    std::lock_guard lk(g_tag_mutex);
    g_tag = std::move(tag);
}

std::string test_client_tag() {
    std::lock_guard lk(g_tag_mutex);
    return g_tag;
}

std::string_view trim_unicode_space(std::string_view text) {
    while (std::size_t n = space_at(text, 0)) text.remove_prefix(n);
    while (std::size_t n = space_before_end(text)) text.remove_suffix(n);
    return text;
}

// Uses the first place where `key` occurs and reads what follows in one of three forms: the whole
// argument in quotes, only the value in quotes, or a bare value that ends at white space.
std::optional<std::string> extract_cmdline_value(std::string_view command_line, std::string_view key) {
    const std::size_t at = command_line.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view rest = command_line.substr(at + key.size());
    std::string_view value;
    // A quote right before the key means that the whole argument is quoted, the form
    // join_command_line writes, so the value may hold spaces. With no closing quote it runs to the
    // end of the text.
    if (at > 0 && command_line[at - 1] == '"') {
        value = rest.substr(0, rest.find('"'));
    } else if (!rest.empty() && rest[0] == '"') {
        const std::size_t close = rest.find('"', 1);
        if (close == std::string_view::npos) return std::nullopt;
        // This form is returned as it stands, without the trimming and the test for empty below:
        // --region="" gives an empty text, not none.
        return std::string(rest.substr(1, close - 1));
    } else {
        std::size_t end = 0;
        while (end < rest.size() && space_at(rest, end) == 0) ++end;
        value = rest.substr(0, end);
    }
    value = trim_unicode_space(value);
    if (value.empty()) return std::nullopt;
    return std::string(value);
}

// Picks the encoding from the first bytes. FF FE marks UTF-16LE; without that mark, zeros in the
// second and fourth byte show it too, since "Co" is 43 00 6F 00 there. Anything else is taken as
// UTF-8.
std::string decode_process_output(std::string_view bytes) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    if (bytes.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) return decode_utf16le(bytes.substr(2));
    if (bytes.size() >= 4 && byte(1) == 0 && byte(3) == 0) return decode_utf16le(bytes);
    return base::decode_utf8_lossy(bytes);
}

// The second non-blank line alone decides. If it names no install directory the answer is none,
// and later lines are not looked at; a missing region falls back to "NA1".
std::optional<ClientLaunchInfo> read_process_output(std::string_view text) {
    int seen = 0;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        const std::string_view line = trim_unicode_space(text.substr(0, nl));
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (line.empty()) continue;
        if (seen++ == 0) continue;  // the column header, whatever it holds
        auto dir = extract_cmdline_value(line, "--install-directory=");
        if (!dir) return std::nullopt;
        auto region = extract_cmdline_value(line, "--region=");
        return ClientLaunchInfo{std::move(*dir), region ? std::move(*region) : std::string("NA1")};
    }
    return std::nullopt;
}

std::string join_command_line(const std::vector<std::string>& argv) {
    std::string out;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        if (i > 0) out += ' ';
        // The quotes let extract_cmdline_value find where an argument with spaces ends:
        // --install-directory=C:\My Games is written as "--install-directory=C:\My Games" and read
        // back whole.
        if (has_unicode_space(argv[i])) {
            out += '"';
            out += argv[i];
            out += '"';
        } else {
            out += argv[i];
        }
    }
    return out;
}

bool is_client_program(std::string_view argv0) {
    // Cuts at the last slash of either kind, because a program run under Wine can show a Windows
    // path: C:\Games\LeagueClientUx.exe is compared as LeagueClientUx.exe, with case ignored.
    const std::size_t slash = argv0.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? argv0 : argv0.substr(slash + 1);
    return base::ascii_iequals(name, "leagueclientux.exe") || base::ascii_iequals(name, "leagueclientux");
}

// Splits at each colon and uses the third field as port and the fourth as password:
// "a:1:2999:pw:https" gives 2999 and "pw". Fewer than five fields or a bad port gives none.
std::optional<Lockfile> parse_lockfile(std::string_view text) {
    text = trim_unicode_space(text);
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t colon = text.find(':');
        parts.push_back(text.substr(0, colon));
        if (colon == std::string_view::npos) break;
        text.remove_prefix(colon + 1);
    }
    if (parts.size() < 5) return std::nullopt;
    auto port = parse_port(parts[2]);
    if (!port) return std::nullopt;
    return Lockfile{*port, std::string(parts[3])};
}

std::optional<Lockfile> read_lockfile(const std::filesystem::path& install_directory) {
    // Opened without waiting and checked on its descriptor: a FIFO, a device or a file over 4 KiB is no lockfile.
    auto read = base::read_regular_file(install_directory / "lockfile", kMaxLockfileBytes);
    if (!read.ok() || !base::is_valid_utf8(read.bytes)) return std::nullopt;
    return parse_lockfile(read.bytes);
}

std::optional<std::filesystem::path> resolve_install_directory(std::string_view dir,
                                                               const std::filesystem::path& wine_prefix,
                                                               const std::filesystem::path& home) {
    namespace fs = std::filesystem;
    fs::path path;
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (!dir.empty() && dir[0] == '/') {
        path = fs::path(std::string(dir));
    } else if (dir.size() >= 2 && letter(dir[0]) && dir[1] == ':' &&
               (dir.size() == 2 || dir[2] == '\\' || dir[2] == '/')) {
        const fs::path prefix = wine_prefix.empty() ? home / ".wine" : wine_prefix;
        // With no home and no prefix the path would be a bare ".wine", which depends on the
        // working directory, so it is refused.
        if (!prefix.is_absolute()) return std::nullopt;
        const char drive = base::ascii_lower(dir[0]);
        // Wine keeps its drives as lower-case entries in "dosdevices": with home /home/u,
        // C:\Games\X becomes /home/u/.wine/dosdevices/c:/Games/X.
        path = prefix / "dosdevices" / (std::string(1, drive) + ":");
        std::string_view rest = dir.substr(2);
        // Split by hand because a backslash is an ordinary character in a Linux file name. Empty
        // parts from doubled separators are dropped.
        while (!rest.empty()) {
            const std::size_t sep = rest.find_first_of("\\/");
            const std::string_view part = rest.substr(0, sep);
            if (!part.empty()) path /= std::string(part);
            if (sep == std::string_view::npos) break;
            rest.remove_prefix(sep + 1);
        }
    } else {
        return std::nullopt;  // empty or relative
    }
    // With the error code is_directory does not throw; a path that cannot be examined counts as no
    // directory.
    std::error_code ec;
    if (!path.is_absolute() || !fs::is_directory(path, ec)) return std::nullopt;
    return path;
}

std::optional<ProbeResult> probe_league_client(const ProbeOptions& options) {
    // Closed on every way out, a throw included.
    const std::unique_ptr<DIR, int (*)(DIR*)> table(::opendir(options.proc_root.c_str()), ::closedir);
    DIR* d = table.get();
    if (d == nullptr) return std::nullopt;
    std::vector<long> pids;
    while (const dirent* e = ::readdir(d)) {
        if (is_pid(e->d_name)) pids.push_back(std::strtol(e->d_name, nullptr, 10));
    }
    // readdir promises no order. Sorting by number makes the first client the one with the lowest
    // pid, whatever order the entries came in.
    std::sort(pids.begin(), pids.end());
    // The descriptor belongs to `table` and the files below are opened relative to it, so the
    // directory has to stay open for the whole walk.
    const int root = ::dirfd(d);

    std::optional<ProbeResult> result;
    for (long pid : pids) {
        const std::string dir = std::to_string(pid);
        auto cmdline = read_client_cmdline(root, (dir + "/cmdline").c_str());
        if (!cmdline) continue;

        const auto environ_text = read_small_file(root, (dir + "/environ").c_str()).value_or(std::string());
        const auto env = split_nul(environ_text);
        // A process without the variable, or with an unreadable environment, counts as having an
        // empty tag and so matches only an empty client_tag.
        if (env_value(env, kClientTagVariable).value_or("") != options.client_tag) continue;

        // The first client process counts, like the first line of a process query.
        std::vector<std::string> argv;
        for (auto a : split_nul(*cmdline)) argv.emplace_back(a);
        // The first line is there to be skipped: read_process_output takes the first non-blank
        // line for a column header.
        const std::string output = "CommandLine\n" + join_command_line(argv) + "\n";
        auto launch = read_process_output(decode_process_output(output));
        // Ends the walk and does not try the next process: a first client without an install
        // directory means no result.
        if (!launch) break;
        const char* own_home = std::getenv("HOME");
        // The client's own HOME goes before this program's, since its default Wine prefix lies
        // under the home it was started with.
        const std::filesystem::path home(std::string(env_value(env, "HOME").value_or(own_home ? own_home : "")));
        const std::filesystem::path prefix(std::string(env_value(env, "WINEPREFIX").value_or("")));
        auto resolved = resolve_install_directory(launch->install_directory, prefix, home);
        if (resolved) result = ProbeResult{std::move(*launch), std::move(*resolved)};
        break;
    }
    return result;
}

namespace {

struct Found {
    std::optional<ProbeResult> client;
    std::optional<Lockfile> lockfile;
};

Task<void> detection_pass(rt::Runtime& runtime, state::AppState& state, host::AppHandle& app, rt::Clock& clock,
                          const ProbeOptions& probe) {
    Found found;
    try {
        // The probe reads many small files, so it runs as a blocking job. Capturing `probe` by
        // reference works because this coroutine waits for the job.
        found = co_await runtime.run_blocking([&probe] {
            Found f;
            f.client = probe_league_client(probe);
            // Uses the resolved local path; the one in `launch` is as the command line gave it and
            // may be a Windows path.
            if (f.client) f.lockfile = read_lockfile(f.client->install_directory);
            return f;
        });
    } catch (...) {
        found = Found{};  // a failed job counts as no client
    }

    // Every lock below is held only for its copy or assignment, never through a pause: a reader finds the record
    // as the last write left it, at once.
    if (!found.client) {
        // Nothing of a vanished client stays, announced or not.
        {
            auto conn = co_await state.lcu_connection.write();
            *conn = LcuConnection{};
        }
        co_await clock.sleep(kPause);
        co_return;
    }
    // The client runs but its lockfile cannot be used yet. Unlike for a vanished client, the
    // record is left as it was.
    if (!found.lockfile) {
        co_await clock.sleep(kPause);
        co_return;
    }
    const Lockfile lock = *found.lockfile;
    const std::string& region = found.client->launch.region;
    {
        auto conn = co_await state.lcu_connection.write();
        // Stored on each pass, before the player is known; `connected` is not touched here.
        conn->port = lock.port;
        conn->password = lock.password;
        conn->region = region;
    }
    bool announced = false;
    {
        auto conn = co_await state.lcu_connection.read();
        // The port is compared as well, so a client that came back on another port is announced
        // again although `connected` is still set.
        announced = conn->connected && conn->announced_port == lock.port;
    }
    if (announced) {
        co_await clock.sleep(kPause);
        co_return;
    }
    // Named, not a temporary inside the co_await: GCC 12 may destroy such a temporary twice.
    const Endpoint endpoint{lock.port, lock.password};
    auto summoner = co_await fetch_current_summoner(*state.local_client, endpoint);
    const std::string name = summoner && summoner->gameName ? *summoner->gameName : std::string();
    const std::string tag = summoner && summoner->tagLine ? *summoner->tagLine : std::string();
    // Both parts are needed for the announcement. `connected` is not set here, so the next pass
    // asks again.
    if (name.empty() || tag.empty()) {
        co_await clock.sleep(kPause);
        co_return;
    }
    {
        auto conn = co_await state.lcu_connection.write();
        // Set before the event goes out, so a listener that reads the record in response finds it
        // connected.
        conn->connected = true;
        conn->announced_port = lock.port;
        conn->port = lock.port;
        conn->password = lock.password;
    }
    try {
        app.emit(kSummonerDetectedEvent, write_detected_summoner(DetectedSummoner{name, tag, region}));
    } catch (...) {
        // A failed emission is ignored; `connected` is set, so it is not repeated for this port.
    }
    co_await clock.sleep(kPause);
}

}  // namespace

// Runs one pass, its pause included, on the given clock if there is one. An exception from the
// pass reaches the caller, unlike in run_lcu_detection.
Task<void> run_detection_pass(rt::Runtime& runtime, state::AppState& state, host::AppHandle& app,
                              const DetectionOptions& options) {
    auto clock = options.clock ? options.clock : rt::system_clock();
    co_await detection_pass(runtime, state, app, *clock, options.probe);
}

// The shared pointers and the options are taken by value so that the coroutine's frame keeps them
// alive for as long as the loop runs.
Task<void> run_lcu_detection(rt::Runtime& runtime, std::shared_ptr<state::AppState> state,
                             std::shared_ptr<host::AppHandle> app, DetectionOptions options) {
    auto clock = options.clock ? options.clock : rt::system_clock();
    for (;;) {
        // C++ does not allow co_await inside a catch handler, so the flag carries the failure out
        // to the sleep below.
        bool failed = false;
        try {
            co_await detection_pass(runtime, *state, *app, *clock, options.probe);
        } catch (const std::exception&) {
            failed = true;
        }
        if (failed) co_await clock->sleep(kPause);
    }
}

}  // namespace tavrix::lcu
