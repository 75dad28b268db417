#pragma once
// The update commands: ask the update server for its latest version, and download, verify and start its
// installer.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/record.hpp"
#include "json/result.hpp"
#include "riot_api/errors.hpp"
#include "runtime/runtime.hpp"

namespace tavrix::http {
class HttpClient;
}
namespace tavrix::state {
struct AppState;
}

namespace tavrix::commands {

// The update server's "/version.json".
struct VersionInfo {
    std::string version;
    std::string installerExe;
    TAVRIX_JSON_RECORD(VersionInfo)
};

// The answer of check_for_update.
struct UpdateInfo {
    bool updateAvailable = false;
    std::string latestVersion;
    std::string downloadUrl;
    std::string releaseNotes;
    TAVRIX_JSON_RECORD(UpdateInfo)
};

struct Version {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;
    friend auto operator<=>(const Version&, const Version&) = default;
};

// "major.minor.patch", each a decimal u32 with at most one leading plus sign; anything else is no version.
std::optional<Version> parse_version(std::string_view text);
// True only when both parse and `offered` is greater.
bool is_newer(std::string_view offered, std::string_view current);

// The program's own version, the one the update check compares with.
std::string_view built_in_version();

// Where updates come from and who signs them.
// The largest installer taken: far above the update client's bound for other answers.
inline constexpr std::uint64_t kMaxInstallerBytes = 512ull << 20;

struct UpdateServer {
    std::string base;        // an https origin, no trailing slash
    std::string public_key;  // base64 of the DER public key (Ed25519) that signs the installers
    std::uint64_t max_installer_bytes = kMaxInstallerBytes;
    // The build's settings; the program uses nothing else.
    static UpdateServer from_build();
};

// The commands, over AppState's update client and the build's update server. The file work and the start of
// the installer run on the runtime's blocking pool.
Task<riot::ApiResult<UpdateInfo>> check_for_update(state::AppState& state);
Task<riot::ApiResult<Unit>> download_and_install_update(state::AppState& state, rt::Runtime& runtime,
                                                        std::string downloadUrl);

// The same over a given client and server.
Task<riot::ApiResult<UpdateInfo>> check_for_update_with(http::HttpClient& client, const UpdateServer& server);
Task<riot::ApiResult<Unit>> download_and_install_update_with(http::HttpClient& client, rt::Runtime& runtime,
                                                             const UpdateServer& server, std::string download_url);

}  // namespace tavrix::commands
