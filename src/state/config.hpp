#pragma once
// The user's settings record and config.json.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"
#include "riot_api/errors.hpp"

namespace tavrix::state {

struct DirPassRefused;

struct SearchHistoryEntry {
    std::string gameName;
    std::string tagLine;
    std::string platform;
    TAVRIX_JSON_RECORD(SearchHistoryEntry)
    friend bool operator==(const SearchHistoryEntry&, const SearchHistoryEntry&) = default;
};

// Members in their file order; the initializers are the defaults.
struct AppConfig {
    double baseFlashCdSec = 300.0;
    double cosmicInsightHaste = 18.0;
    std::int32_t overlayX = 100;
    std::int32_t overlayY = 100;
    double overlayOpacity = 0.85;
    std::int32_t overlayFontSize = 14;
    std::int32_t overlayWidth = 260;
    std::int32_t overlayHeight = 160;
    bool overlayEnabled = true;
    std::string hotkeyToggleOverlay = "Alt+`";
    std::string hotkeyEnemy1 = "Alt+1";
    std::string hotkeyEnemy2 = "Alt+2";
    std::string hotkeyEnemy3 = "Alt+3";
    std::string hotkeyEnemy4 = "Alt+4";
    std::string hotkeyEnemy5 = "Alt+5";
    std::string hotkeyReset1 = "Alt+Shift+1";
    std::string hotkeyReset2 = "Alt+Shift+2";
    std::string hotkeyReset3 = "Alt+Shift+3";
    std::string hotkeyReset4 = "Alt+Shift+4";
    std::string hotkeyReset5 = "Alt+Shift+5";
    bool autoStart = false;
    bool minimizeToTray = true;
    double spectatorPollIntervalSec = 5.0;
    std::string platform = "NA";
    std::string lastGameName;
    std::string lastTagLine;
    std::vector<SearchHistoryEntry> searchHistory;
    bool skillOverlayEnabled = false;
    bool objectiveOverlayEnabled = false;
    bool benchmarkOverlayEnabled = false;
    bool loadingInsightsEnabled = false;
    std::string theme = "dark-cyber";
    TAVRIX_JSON_RECORD(AppConfig)
    friend bool operator==(const AppConfig&, const AppConfig&) = default;
};

AppConfig default_app_config();

inline constexpr const char* kConfigFileName = "config.json";

// The record in app_data_dir/config.json, or the defaults when it is absent, unreadable (a pipe, a device or more
// than 64 MiB included) or not a valid record.
// Never fails, logs nothing, leaves the file as it is.
AppConfig load_config(const std::filesystem::path& app_data_dir);

// Writes the record, indented, to app_data_dir/config.json (creating the directory): into a temporary file in
// the same directory, flushed to disk, then renamed over the old file and the directory flushed, so a failed
// write leaves the old file and a saved one survives a power cut. Takes no lock: other processes are kept out by
// the directory's lock, which the runtime form (state.hpp) holds around it. Blocking.
// Errors (ApiError::Internal): "Failed to create config directory: {}", "Failed to serialize config: {}",
// "Failed to write config file: {}".
riot::ApiResult<Unit> save_config(const AppConfig& config, const std::filesystem::path& app_data_dir);

// One change of config.json made for several processes of the program on one directory: reads the file (the
// `live` record when it is absent or does not read), applies `change`, and writes the result as save_config
// does, with its errors. Returns the record written, so that the caller can take over what other processes saved
// meanwhile. Run under the directory's lock (the runtime form holds it). Blocking.
riot::ApiResult<AppConfig> update_config(const AppConfig& live, const std::filesystem::path& app_data_dir,
                                         const std::function<void(AppConfig&)>& change);

// The save's error when the directory's lock could not be had: "Failed to create config directory: {}" when the
// directory is missing, else "Failed to write config file: {}" (kDirLockBusyText after the wait's bound).
riot::ApiError config_lock_error(const DirPassRefused& refused);

// The longest duration any setting can give: one year.
inline constexpr double kMaxSettingSeconds = 86400.0 * 365;

// A duration from a number of seconds taken from the settings: NaN and values below `floor` give `floor`, and
// values above `ceiling` give `ceiling`, so that no setting can overflow a duration.
std::chrono::steady_clock::duration clamped_seconds(double seconds, double floor,
                                                    double ceiling = kMaxSettingSeconds);

// The longest pause between two polls of the game monitor: one day.
inline constexpr double kMaxPollSeconds = 86400.0;

// The game monitor's pause between polls: the larger of spectatorPollIntervalSec and 3 seconds, at most a day.
std::chrono::steady_clock::duration poll_interval(const AppConfig& config);

}  // namespace tavrix::state
