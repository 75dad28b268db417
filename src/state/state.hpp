#pragma once
// AppState: the one managed state object, handed to every command as `state`.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "riot_api/errors.hpp"
#include "runtime/keyed_mutex.hpp"
#include "runtime/runtime.hpp"
#include "state/config.hpp"
#include "state/lcu_connection.hpp"
#include "state/monitor_records.hpp"

namespace tavrix::http {
class HttpClient;
struct ClientOptions;
}
namespace tavrix::riot {
class RiotClient;
}
namespace tavrix::ddragon {
class DdragonService;
}
namespace tavrix::workers_api {
class WorkersClient;
}

namespace tavrix::state {

// Members live in place for the whole run; what changes sits behind its own lock or is atomic.
struct AppState {
    // The Riot web API client, with the installation's API key.
    std::shared_ptr<riot::RiotClient> riot_client;
    // The statistics backend client.
    std::shared_ptr<workers_api::WorkersClient> workers_client;
    // The static game data, empty until first use.
    std::shared_ptr<ddragon::DdragonService> ddragon_cache;
    // HTTP client for 127.0.0.1 only (League client, Live Client Data), built from local_client_options().
    std::shared_ptr<http::HttpClient> local_client;
    // HTTP client of the update check and download: 15-second timeout, standard certificate checks.
    std::shared_ptr<http::HttpClient> update_client;
    std::filesystem::path app_data_dir;
    // Pauses of the background tasks and the wall-clock time of the Flash timers; tests put a driven clock here.
    std::shared_ptr<rt::Clock> clock = rt::system_clock();

    // Starts as the stored minimizeToTray; save_settings carries the new value over.
    std::atomic<bool> minimize_to_tray{true};
    // Writers hold the write lock from their change of the record until save_config has returned.
    rt::RwLocked<AppConfig> config;

    // The running League client: written only by League client discovery, read by the League client request
    // rule (copy port and password, release, then send).
    rt::RwLocked<lcu::LcuConnection> lcu_connection;
    // The watched player and the tracked game. Taken before flash_timers when both are held.
    rt::RwLocked<game_monitor::MonitorState> monitor_state;
    // The enemies' Flash timers of the tracked game; empty between games.
    rt::RwLocked<game_monitor::FlashTimerList> flash_timers;

    // The last post-game result as compact JSON text; absent before the first finished game.
    rt::RwLocked<std::optional<std::string>> postgame_scores;

    // record_lp_snapshot runs one at a time per puuid.
    rt::KeyedMutex lp_history_locks;

    // Held around every load-modify-write of game_notes.json.
    rt::AsyncMutex game_notes_lock;

    std::atomic<std::uint64_t> monitor_generation{0};
    std::atomic<std::uint64_t> overlay_save_generation{0};

    AppState(std::filesystem::path dir, AppConfig cfg);
    AppState(const AppState&) = delete;

    // Ends every request of the clients as cancelled and refuses later ones (the program is stopping).
    void cancel_requests();
    AppState& operator=(const AppState&) = delete;
};

// The bound of a League-client answer; the game client's document asks for less (game_client::kMaxDocumentBytes).
inline constexpr std::uint64_t kLocalMaxBodyBytes = 8ull << 20;

// `local_client`: a 5-second timeout for each whole request, the self-signed certificates of loopback endpoints
// accepted, answers bounded to kLocalMaxBodyBytes, and no header of its own (none of curl's either).
http::ClientOptions local_client_options();

// Builds the state: the clients, the settings read from app_data_dir/config.json (after removing the temporary
// files of saves cut short) and the empty runtime records. Errors are ApiError values (the clients that cannot be built); a statistics backend client that cannot
// be built ends the process at once with "Failed to build Workers API HTTP client".
riot::ApiResult<std::shared_ptr<AppState>> build_app_state(const std::filesystem::path& app_data_dir,
                                                           const std::string& riot_api_key);

// save_config on the runtime's blocking pool under the data directory's lock (run_locked_pass), so that no worker
// waits for the disk and no thread for another process; a lock that stays busy past kDirLockWait fails the save
// with "Failed to write config file: {kDirLockBusyText}" and leaves the file as it was.
Task<riot::ApiResult<Unit>> save_config(rt::Runtime& runtime, rt::Clock& clock, const AppConfig& config,
                                        const std::filesystem::path& app_data_dir);
// update_config the same way.
Task<riot::ApiResult<AppConfig>> update_config(rt::Runtime& runtime, rt::Clock& clock, const AppConfig& live,
                                               const std::filesystem::path& app_data_dir,
                                               std::function<void(AppConfig&)> change);

// The managed-state slot of the host: empty until the setup hook registers the state; a second registration is
// ignored and the first state stays.
class Managed {
public:
    // False when a state is registered already.
    bool manage(std::shared_ptr<AppState> state);
    std::shared_ptr<AppState> get() const { return state_.load(); }

private:
    std::atomic<std::shared_ptr<AppState>> state_;
};

}  // namespace tavrix::state
