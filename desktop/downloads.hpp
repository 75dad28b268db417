#pragma once
// Files that a page offers for download (a link with the download attribute to a blob: or data: address that the
// page made): which addresses count, the folder they are saved in, and a file name that never replaces a file.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavrix::desktop {

// A blob: address of our own origin, or a data: address.
bool page_download_url(std::string_view url);

// Reads an environment variable; nullptr when it is not set.
using EnvLookup = std::function<const char*(const char*)>;

// The user's download folder: XDG_DOWNLOAD_DIR as xdg-user-dirs gives it (the line of
// $XDG_CONFIG_HOME/user-dirs.dirs, else ~/.config/user-dirs.dirs, "$HOME/..." or an absolute path; else the
// variable itself when it is absolute), else ~/Downloads. Nothing when no home folder is known.
std::optional<std::filesystem::path> download_dir(const EnvLookup& env);
std::optional<std::filesystem::path> download_dir();

// The offered name as one plain file name: its last path component without control characters; "download" when
// nothing usable is left (empty, "." or "..").
std::string download_file_name(std::string_view offered);

// `dir`/`name`, or the first of "stem (1).ext", "stem (2).ext", ... that does not exist yet. Nothing when every
// candidate up to a bound is taken.
std::optional<std::filesystem::path> unique_download_path(const std::filesystem::path& dir, std::string_view name);

}  // namespace tavrix::desktop
