/*
 * Settles where a page's download may go: which addresses qualify, which folder is used and which
 * file name is free. The functions keep no state and create nothing on disk; they read the
 * environment, user-dirs.dirs and the existence of files. download_file_name() comes before
 * unique_download_path(), which joins the name to the folder as given.
 */
#include "desktop/downloads.hpp"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "base/ascii.hpp"
#include "desktop/csp.hpp"

namespace tavrix::desktop {
namespace {

namespace fs = std::filesystem;

// The value of XDG_DOWNLOAD_DIR in a user-dirs.dirs file: a quoted "$HOME/..." or absolute path.
std::optional<fs::path> user_dirs_entry(const fs::path& file, const fs::path& home) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    std::optional<fs::path> found;
    std::string line;
    constexpr std::string_view key = "XDG_DOWNLOAD_DIR=";
    while (std::getline(in, line)) {
        std::string_view l = line;
        while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
        if (!l.starts_with(key)) continue;
        l.remove_prefix(key.size());
        while (!l.empty() && (l.back() == ' ' || l.back() == '\t' || l.back() == '\r')) l.remove_suffix(1);
        // A malformed line is skipped and leaves an earlier valid value in place.
        if (l.size() < 2 || l.front() != '"' || l.back() != '"') continue;
        std::string_view value = l.substr(1, l.size() - 2);
        if (value.find('"') != std::string_view::npos) continue;
        if (value == "$HOME") {
            found = home;
        } else if (value.starts_with("$HOME/")) {
            found = home / std::string(value.substr(6));
        } else if (value.starts_with("/")) {
            found = fs::path(std::string(value));
        }
        // The last valid line holds, as when the file is read by a shell.
    }
    return found;
}

}  // namespace

bool page_download_url(std::string_view url) {
    if (base::ascii_istarts_with(url, "data:")) return true;
    // The closing slash keeps a host that merely begins with the same letters from matching.
    const std::string own_blob = "blob:" + std::string(kAppOrigin) + "/";
    return url.starts_with(own_blob);
}

std::optional<fs::path> download_dir(const EnvLookup& env) {
    const char* home_env = env("HOME");
    if (!home_env || home_env[0] != '/') return std::nullopt;
    const fs::path home = home_env;
    const char* config = env("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is treated as unset. Each looked-up value is copied into a path
    // before the next lookup, so `env` may reuse its buffer.
    const fs::path config_dir = config && config[0] == '/' ? fs::path(config) : home / ".config";
    if (auto entry = user_dirs_entry(config_dir / "user-dirs.dirs", home)) return entry;
    const char* var = env("XDG_DOWNLOAD_DIR");
    if (var && var[0] == '/') return fs::path(var);
    return home / "Downloads";
}

std::optional<fs::path> download_dir() {
    return download_dir([](const char* name) -> const char* { return std::getenv(name); });
}

std::string download_file_name(std::string_view offered) {
    // Both separators count, so "..\docs/notes.txt" becomes "notes.txt".
    const std::size_t slash = offered.find_last_of("/\\");
    if (slash != std::string_view::npos) offered.remove_prefix(slash + 1);
    std::string name;
    for (char c : offered) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
        // names would lose them as control characters.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) continue;
        name += c;
    }
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // Tested after trimming, so " .. " is caught as well.
    if (name.empty() || name == "." || name == "..") return "download";
    return name;
}

std::optional<fs::path> unique_download_path(const fs::path& dir, std::string_view name) {
    const fs::path plain = dir / std::string(name);
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as a taken name.
    if (!fs::exists(fs::symlink_status(plain, ec))) return plain;
    const fs::path file = std::string(name);
    const std::string stem = file.stem().string();
    const std::string ext = file.extension().string();
    for (int n = 1; n < 10000; ++n) {
        // Only the last extension is split off: "a.tar.gz" becomes "a.tar (1).gz". The numbers end
        // at 9999.
        fs::path candidate = dir / (stem + " (" + std::to_string(n) + ")" + ext);
        if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate;
    }
    return std::nullopt;
}

}  // namespace tavrix::desktop
