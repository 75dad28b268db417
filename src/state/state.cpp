/*
 * Builds the shared application state and moves saves of the settings file off the worker threads.
 * build_app_state creates the clients and reads the settings, and hands out a state only once its
 * clients exist. The awaitable save_config and update_config run their blocking namesakes inside
 * run_locked_pass and turn a refused lock into a save error. Managed publishes one state through
 * an atomic exchange.
 */
#include "state/state.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "base/atomic_file.hpp"
#include "ddragon/service.hpp"
#include "http/client.hpp"
#include "logging/log.hpp"
#include "riot_api/client.hpp"
#include "state/app_dir.hpp"
#include "state/dir_pass.hpp"
#include "workers_api/client.hpp"

namespace tavrix::state {

// minimize_to_tray is declared before config, so it reads cfg before cfg is moved from. Swapping
// the two members in the struct would make it read a moved-from record.
AppState::AppState(std::filesystem::path dir, AppConfig cfg)
    : app_data_dir(std::move(dir)), minimize_to_tray(cfg.minimizeToTray), config(std::move(cfg)) {}

// The null checks matter because the constructor leaves the clients empty; build_app_state assigns
// them afterwards.
void AppState::cancel_requests() {
    if (riot_client) riot_client->http().shut_down();
    if (workers_client) workers_client->http().shut_down();
    if (local_client) local_client->shut_down();
    if (update_client) update_client->shut_down();
}

http::ClientOptions local_client_options() {
    http::ClientOptions local;
    local.timeout = std::chrono::seconds(5);
    local.certificates = http::CertPolicy::AcceptSelfSignedLoopback;
    local.max_body_bytes = kLocalMaxBodyBytes;
    local.curl_headers = false;
    return local;
}

riot::ApiResult<std::shared_ptr<AppState>> build_app_state(const std::filesystem::path& app_data_dir,
                                                           const std::string& riot_api_key) {
    riot::RiotClientOptions riot_options;
    riot_options.no_key_text = no_riot_key_text(app_data_dir);
    auto riot_client = riot::RiotClient::create(riot_api_key, std::move(riot_options));
    // An error here returns before the data directory is touched: neither the cleanup nor the
    // settings read has run yet.
    if (!riot_client) return Err{std::move(riot_client.error())};
    auto ddragon_cache = std::make_shared<ddragon::DdragonService>();
    // What a save cut short by a kill left behind.
    base::remove_stale_temp_files(app_data_dir, kConfigFileName);
    AppConfig cfg = load_config(app_data_dir);

    auto local_client = http::HttpClient::create(local_client_options());
    if (!local_client)
        return Err{riot::ApiError::internal("Failed to build local HTTP client: " + local_client.error())};

    http::ClientOptions update;
    update.timeout = std::chrono::seconds(15);
    auto update_client = http::HttpClient::create(std::move(update));
    if (!update_client)
        return Err{riot::ApiError::internal("Failed to build update HTTP client: " + update_client.error())};

    auto state = std::make_shared<AppState>(app_data_dir, std::move(cfg));

    auto workers_client = workers_api::WorkersClient::create();
    if (!workers_client) {
        log::error("tavrix::state", "Failed to build Workers API HTTP client");
        std::fputs("Failed to build Workers API HTTP client\n", stderr);
        std::fflush(stderr);
        // _Exit runs no destructors or exit handlers and need not flush streams, hence the
        // explicit flush before it.
        std::_Exit(1);
    }

    state->riot_client = std::move(*riot_client);
    state->ddragon_cache = std::move(ddragon_cache);
    state->local_client = std::move(*local_client);
    state->update_client = std::move(*update_client);
    state->workers_client = std::move(*workers_client);
    return state;
}

Task<riot::ApiResult<Unit>> save_config(rt::Runtime& runtime, rt::Clock& clock, const AppConfig& config,
                                        const std::filesystem::path& app_data_dir) {
    std::optional<riot::ApiResult<Unit>> saved;
    // The lambda borrows config and app_data_dir by reference, so the caller must keep both alive
    // until this task finishes. The three-argument overload resolution is avoided by arity: two
    // arguments pick the blocking save_config.
    auto refused = co_await run_locked_pass(runtime, clock, app_data_dir,
                                            [&] { saved.emplace(save_config(config, app_data_dir)); });
    if (refused) co_return Err{config_lock_error(*refused)};
    // No refusal means the pass ran, so the optional is filled, with either success or the write's
    // own error.
    co_return std::move(*saved);
}

Task<riot::ApiResult<AppConfig>> update_config(rt::Runtime& runtime, rt::Clock& clock, const AppConfig& live,
                                               const std::filesystem::path& app_data_dir,
                                               std::function<void(AppConfig&)> change) {
    std::optional<riot::ApiResult<AppConfig>> updated;
    // `change` runs on a blocking thread, not on the caller's, and is applied to the record read
    // under the lock.
    auto refused = co_await run_locked_pass(runtime, clock, app_data_dir,
                                            [&] { updated.emplace(update_config(live, app_data_dir, change)); });
    if (refused) co_return Err{config_lock_error(*refused)};
    co_return std::move(*updated);
}

bool Managed::manage(std::shared_ptr<AppState> state) {
    // The exchange succeeds only while the slot still holds null, so of two racing calls exactly
    // one returns true.
    std::shared_ptr<AppState> expected;
    return state_.compare_exchange_strong(expected, std::move(state));
}

}  // namespace tavrix::state
