#pragma once
// The application data directory: where it is, its one-time migration from the former identifier, and the Riot
// API key file in it.
#include <filesystem>
#include <string>
#include <system_error>

#include "json/result.hpp"

namespace tavrix::state {

// $XDG_DATA_HOME (when absolute) or ~/.local/share, joined with the application identifier.
// Error: the reason no directory could be found.
Result<std::filesystem::path, std::string> resolve_app_data_dir();

// Copies the tree below `from` into `to` (created with its parents): directories recursively, everything else
// (links included, as what they point to) as files, overwriting. The first failure ends the copy; what was
// copied stays.
std::error_code copy_dir_recursive(const std::filesystem::path& from, const std::filesystem::path& to);

// When app_data_dir does not exist and its sibling named by the former identifier is a directory, copies that
// directory into it (logging under tavrix::state). A failed copy is logged and start-up goes on.
// Returns whether a migration was attempted.
bool migrate_former_dir(const std::filesystem::path& app_data_dir);

inline constexpr const char* kRiotKeyVariable = "TAVRIX_RIOT_API_KEY";
inline constexpr const char* kRiotKeyFileName = "riot_api_key";

// The Riot API key of this installation: the variable's value when set and non-empty, else the first line of
// app_data_dir/riot_api_key when it is a regular file of this user that nobody else may read or write (a
// link, a file of another user, one that others may read or write, one that cannot be opened or read and one
// whose first line is longer than 4 KiB are refused with a warning), else empty. The file is opened once and
// checked through that descriptor. The key itself is never logged.
std::string resolve_riot_api_key(const std::filesystem::path& app_data_dir, const char* env_value);

// What the Riot API commands answer while no key is set, naming both ways to set one: "Riot API key is not set: set
// TAVRIX_RIOT_API_KEY, or put the key into the file riot_api_key (mode 0600) in the data directory DIR".
std::string no_riot_key_text(const std::filesystem::path& app_data_dir);

// Logs the start-up warning of a run without a key: no_riot_key_text and where a key is had.
void warn_no_riot_key(const std::filesystem::path& app_data_dir);

}  // namespace tavrix::state
