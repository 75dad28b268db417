/*
 * Keeps the application settings as one JSON file in the data directory. Loading checks size,
 * encoding and structure and falls back to a complete default record. An update reads the file
 * again, applies the caller's change to what it found and saves the outcome; saving creates the
 * directory first, then serialises the record and writes it. The read and the write of an update
 * are separate steps with no lock taken here, so the caller has to keep other writers out for the
 * whole call. Failures to save come back as internal API errors.
 */
#include "state/config.hpp"

#include "base/atomic_file.hpp"
#include "base/file_read.hpp"
#include "base/utf8.hpp"
#include "state/dir_pass.hpp"

#include <cmath>
#include <system_error>

namespace tavrix::state {

namespace json = tavrix::json;

TAVRIX_JSON_DEFINE(SearchHistoryEntry, "SearchHistoryEntry",
                   json::required<&SearchHistoryEntry::gameName>("gameName"),
                   json::required<&SearchHistoryEntry::tagLine>("tagLine"),
                   json::required<&SearchHistoryEntry::platform>("platform"))

TAVRIX_JSON_DEFINE(AppConfig, "AppConfig",
                   json::member<&AppConfig::baseFlashCdSec>("baseFlashCdSec"),
                   json::member<&AppConfig::cosmicInsightHaste>("cosmicInsightHaste"),
                   json::member<&AppConfig::overlayX>("overlayX"),
                   json::member<&AppConfig::overlayY>("overlayY"),
                   json::member<&AppConfig::overlayOpacity>("overlayOpacity"),
                   json::member<&AppConfig::overlayFontSize>("overlayFontSize"),
                   json::member<&AppConfig::overlayWidth>("overlayWidth"),
                   json::member<&AppConfig::overlayHeight>("overlayHeight"),
                   json::member<&AppConfig::overlayEnabled>("overlayEnabled"),
                   json::member<&AppConfig::hotkeyToggleOverlay>("hotkeyToggleOverlay"),
                   json::member<&AppConfig::hotkeyEnemy1>("hotkeyEnemy1"),
                   json::member<&AppConfig::hotkeyEnemy2>("hotkeyEnemy2"),
                   json::member<&AppConfig::hotkeyEnemy3>("hotkeyEnemy3"),
                   json::member<&AppConfig::hotkeyEnemy4>("hotkeyEnemy4"),
                   json::member<&AppConfig::hotkeyEnemy5>("hotkeyEnemy5"),
                   json::member<&AppConfig::hotkeyReset1>("hotkeyReset1"),
                   json::member<&AppConfig::hotkeyReset2>("hotkeyReset2"),
                   json::member<&AppConfig::hotkeyReset3>("hotkeyReset3"),
                   json::member<&AppConfig::hotkeyReset4>("hotkeyReset4"),
                   json::member<&AppConfig::hotkeyReset5>("hotkeyReset5"),
                   json::member<&AppConfig::autoStart>("autoStart"),
                   json::member<&AppConfig::minimizeToTray>("minimizeToTray"),
                   json::member<&AppConfig::spectatorPollIntervalSec>("spectatorPollIntervalSec"),
                   json::member<&AppConfig::platform>("platform"),
                   json::member<&AppConfig::lastGameName>("lastGameName"),
                   json::member<&AppConfig::lastTagLine>("lastTagLine"),
                   json::member<&AppConfig::searchHistory>("searchHistory"),
                   json::member<&AppConfig::skillOverlayEnabled>("skillOverlayEnabled"),
                   json::member<&AppConfig::objectiveOverlayEnabled>("objectiveOverlayEnabled"),
                   json::member<&AppConfig::benchmarkOverlayEnabled>("benchmarkOverlayEnabled"),
                   json::member<&AppConfig::loadingInsightsEnabled>("loadingInsightsEnabled"),
                   json::member<&AppConfig::theme>("theme"))

namespace {

// The two parts are joined without a separator, so the first has to bring its own ": ".
riot::ApiError internal(std::string_view what, std::string_view detail) {
    std::string text(what);
    text += detail;
    return riot::ApiError::internal(std::move(text));
}

}  // namespace

AppConfig default_app_config() { return AppConfig{}; }

AppConfig load_config(const std::filesystem::path& app_data_dir) {
    // A pipe, a device or a file past the bound is unreadable: never waited on, never read whole.
    base::FileRead read = base::read_regular_file(app_data_dir / kConfigFileName, base::kMaxDataFileBytes);
    // A missing file, an unreadable one and one that is not valid UTF-8 all end in the defaults,
    // with no error and no log line; the caller cannot tell a first start from a damaged file.
    if (!read.ok() || !base::is_valid_utf8(read.bytes)) return default_app_config();
    auto record = json::from_text<AppConfig>(read.bytes);
    // The fallback is all or nothing: a record that does not parse contributes none of its values.
    if (!record) return default_app_config();
    // The explicit move is needed because *record is not a plain local variable; returning it
    // without the move would copy the whole record.
    return std::move(*record);
}

namespace {

// Expects the directory to exist; save_config creates it before calling. The text is complete
// before the file is touched, so an exception while serialising leaves the stored settings as they
// were.
riot::ApiResult<Unit> write_config(const AppConfig& config, const std::filesystem::path& app_data_dir) {
    json::Writer w(json::Writer::Style::Pretty);
    w.value(config);
    const std::string text = w.take();
    if (const std::error_code err = base::write_file_atomic(app_data_dir / kConfigFileName, text))
        return Err{internal("Failed to write config file: ", err.message())};
    return Unit{};
}

}  // namespace

riot::ApiResult<Unit> save_config(const AppConfig& config, const std::filesystem::path& app_data_dir) {
    std::error_code ec;
    // An existing directory is no error, so this runs on every save and also brings back a
    // directory removed while the program was running.
    std::filesystem::create_directories(app_data_dir, ec);
    if (ec) return Err{internal("Failed to create config directory: ", ec.message())};
    return write_config(config, app_data_dir);
}

riot::ApiResult<AppConfig> update_config(const AppConfig& live, const std::filesystem::path& app_data_dir,
                                         const std::function<void(AppConfig&)>& change) {
    // What the file holds now, the saves of other processes included; the live record when it does not read.
    AppConfig record = live;
    // If the file holds overlayX 40 from another process while live still has 10, a change that
    // sets only the theme saves 40. When the file does not read, the copy of live stays in use;
    // falling back to the defaults, as load_config does, would write them over the user's
    // settings.
    base::FileRead read = base::read_regular_file(app_data_dir / kConfigFileName, base::kMaxDataFileBytes);
    if (read.ok() && base::is_valid_utf8(read.bytes))
        if (auto stored = json::from_text<AppConfig>(read.bytes)) record = std::move(*stored);
    // Runs once, before anything is written, so an exception from it leaves the file alone. It
    // sees the record chosen above, which may differ from live, and should therefore set only the
    // fields it means to change.
    change(record);
    auto written = save_config(record, app_data_dir);
    if (!written) return Err{std::move(written.error())};
    // This is the record as saved. live is not modified, so the caller has to adopt the returned
    // one; on an error it can keep what it had.
    return record;
}

// Uses the same opening words as save_config and write_config, so a refused pass reads to the user
// like a failure of the matching step there.
riot::ApiError config_lock_error(const DirPassRefused& refused) {
    return internal(refused.creating ? "Failed to create config directory: " : "Failed to write config file: ",
                    refused.text);
}

std::chrono::steady_clock::duration clamped_seconds(double seconds, double floor, double ceiling) {
    // NaN compares false with everything and would slip through both limits, so it is tested by
    // name and becomes the floor. Negative infinity also ends at the floor, positive infinity at
    // the ceiling. The floor is expected not to exceed the ceiling; otherwise the ceiling wins.
    if (std::isnan(seconds) || seconds < floor) seconds = floor;
    if (seconds > ceiling) seconds = ceiling;
    // Converting a floating-point value that the clock's integer ticks cannot hold is undefined,
    // which is why the limits come first and why a ceiling must fit the clock. Fractions survive
    // down to one tick: 3.5 seconds become 3500 milliseconds.
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

// The stored number may be anything a user typed into the file: 0, 1.5 and NaN all give 3 seconds,
// so polling cannot turn into a busy loop.
std::chrono::steady_clock::duration poll_interval(const AppConfig& config) {
    return clamped_seconds(config.spectatorPollIntervalSec, 3.0, kMaxPollSeconds);
}

}  // namespace tavrix::state
