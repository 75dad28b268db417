#pragma once
// League client discovery: finds the client's user-interface process, reads its lockfile and keeps port, password
// and region in AppState::lcu_connection; announces the logged-in summoner with "lcu-summoner-detected".
//
//   runtime.spawn(lcu::run_lcu_detection(runtime, state, app));   // once, from the setup sequence; never returns
//
// The platform layer reads /proc: the first process (lowest pid) whose argv[0] has the base name
// "LeagueClientUx.exe" or "LeagueClientUx" (any letter case, after '/' or '\') is the client. Its argv is joined
// into one command line and read by the same steps as the output of a process-query tool (a header line, then the
// command line; "--install-directory=", "--region="). The install directory is a POSIX path or, for a client under
// Wine, a Windows path ("C:\Riot Games\League of Legends") resolved through the process's WINEPREFIX (default
// ~/.wine) and its dosdevices links; anything that is not an existing absolute directory is no client.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/runtime.hpp"
#include "state/lcu_connection.hpp"

namespace tavrix::state {
struct AppState;
}
namespace tavrix::host {
class AppHandle;
}

namespace tavrix::lcu {

struct ClientLaunchInfo {
    std::string install_directory;
    // "--region=", or "NA1" when it has no value.
    std::string region;
    friend bool operator==(const ClientLaunchInfo&, const ClientLaunchInfo&) = default;
};

struct Lockfile {
    std::uint16_t port = 0;
    std::string password;
    friend bool operator==(const Lockfile&, const Lockfile&) = default;
};

// ---- the pure steps ----

// The value of one "--key=value" option (the key given with its hyphens and '='): quoted as a whole, only the value
// quoted, or up to the next white space; trimmed (except a quoted value), an empty value is none.
std::optional<std::string> extract_cmdline_value(std::string_view command_line, std::string_view key);

// Decodes a process-query tool's standard output: UTF-16LE after an FF FE mark, UTF-16LE when bytes 1 and 3 are
// zero, else UTF-8; an odd last byte is dropped, every undecodable sequence becomes U+FFFD.
std::string decode_process_output(std::string_view bytes);

// The tool's output text: the first non-empty line (trimmed) is the header, the second the command line.
std::optional<ClientLaunchInfo> read_process_output(std::string_view text);

// One command line from argv: arguments holding any Unicode white space are put in double quotes.
std::string join_command_line(const std::vector<std::string>& argv);

// Whether argv[0] names the client's user-interface program.
bool is_client_program(std::string_view argv0);

// The lockfile's text (already UTF-8): trimmed, split at every ':', at least five parts; the third is the port
// (an optional '+', decimal digits, 0 to 65535), the fourth the password (empty allowed).
std::optional<Lockfile> parse_lockfile(std::string_view text);
// The largest lockfile read.
inline constexpr std::size_t kMaxLockfileBytes = 4096;
// Reads "lockfile" in the directory (a link is followed): none when it is not a regular file of at most
// kMaxLockfileBytes (a FIFO, a device, a larger file), unreadable, not UTF-8 or not a lockfile. Never waits on a
// pipe or a device.
std::optional<Lockfile> read_lockfile(const std::filesystem::path& install_directory);

// Unicode white space (the White_Space property) at the front and back removed.
std::string_view trim_unicode_space(std::string_view text);

// ---- the platform layer ----

// A process-wide test setting (set only by test harnesses and tavrix-cli's --client-tag): the tag of the client
// processes that probes see by default.
void set_test_client_tag(std::string tag);
std::string test_client_tag();

struct ProbeOptions {
    // Where the process table is read.
    std::filesystem::path proc_root = "/proc";
    // Processes whose environment holds TAVRIX_TEST_CLIENT_TAG are clients only for a probe with the same tag (and
    // processes without it only for a probe without one), so that tests running in parallel never see each
    // other's fake clients. Empty in the program; set_test_client_tag() changes the default.
    std::string client_tag = test_client_tag();
};

// The install directory as a directory of this machine: a POSIX path as it is, a Windows drive path through the
// Wine prefix (`wine_prefix`; empty: `home`/.wine). None unless the result is an existing absolute directory.
std::optional<std::filesystem::path> resolve_install_directory(std::string_view install_directory,
                                                               const std::filesystem::path& wine_prefix,
                                                               const std::filesystem::path& home);

struct ProbeResult {
    ClientLaunchInfo launch;               // as the command line gives it
    std::filesystem::path install_directory;  // resolved on this machine
};

// One scan of the process table; blocking (run it on the blocking pool).
std::optional<ProbeResult> probe_league_client(const ProbeOptions& options = {});

// ---- the task ----

struct DetectionOptions {
    // System clock when null.
    std::shared_ptr<rt::Clock> clock;
    ProbeOptions probe;
};

// One pass: probe, lockfile, connection record, summoner announcement, and the pass's one pause of 5 seconds. The
// record's lock is held only around its copies and assignments, never through the pause.
Task<void> run_detection_pass(rt::Runtime& runtime, state::AppState& state, host::AppHandle& app,
                              const DetectionOptions& options);
// The endless loop of passes; the first starts at once.
Task<void> run_lcu_detection(rt::Runtime& runtime, std::shared_ptr<state::AppState> state,
                             std::shared_ptr<host::AppHandle> app, DetectionOptions options = {});

inline constexpr std::string_view kSummonerDetectedEvent = "lcu-summoner-detected";
inline constexpr std::string_view kClientTagVariable = "TAVRIX_TEST_CLIENT_TAG";

}  // namespace tavrix::lcu
