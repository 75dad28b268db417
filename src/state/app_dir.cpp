#include "state/app_dir.hpp"

#include <cstdlib>
#include <fstream>

#include <sys/stat.h>

#include "logging/log.hpp"
#include "tavrix/build_config.hpp"

namespace tavrix::state {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kTarget = "tavrix::state";
}

Result<fs::path, std::string> resolve_app_data_dir() {
    fs::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute()) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home && fs::path(home).is_absolute()) {
        base = fs::path(home) / ".local" / "share";
    } else {
        return Err{std::string("no home directory: neither XDG_DATA_HOME nor HOME is an absolute path")};
    }
    return base / build::kAppIdentifier;
}

std::error_code copy_dir_recursive(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to, ec);
    if (ec) return ec;
    fs::directory_iterator it(from, ec);
    if (ec) return ec;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return ec;
        const fs::directory_entry& entry = *it;
        const fs::path target = to / entry.path().filename();
        const fs::file_status link_status = entry.symlink_status(ec);
        if (ec) return ec;
        if (fs::is_directory(link_status)) {
            if (auto sub = copy_dir_recursive(entry.path(), target)) return sub;
        } else {
            fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing, ec);
            if (ec) return ec;
        }
    }
    if (ec) return ec;
    return {};
}

bool migrate_former_dir(const fs::path& app_data_dir) {
    std::error_code ec;
    const fs::file_status own = fs::status(app_data_dir, ec);
    if (!ec && own.type() != fs::file_type::not_found) return false;
    // "a/b/" names the directory b, whose parent is a
    const fs::path own_path = app_data_dir.has_filename() ? app_data_dir : app_data_dir.parent_path();
    const fs::path parent = own_path.parent_path();
    if (parent.empty() || parent == own_path) return false;
    const fs::path former = parent / build::kFormerIdentifier;
    if (!fs::is_directory(former, ec)) return false;
    log::info(kTarget, "Migrating config from old app data directory",
              {{"old", former.string()}, {"new", app_data_dir.string()}});
    if (const auto err = copy_dir_recursive(former, app_data_dir))
        log::warn(kTarget, "Config migration failed, starting fresh: " + err.message());
    return true;
}

std::string resolve_riot_api_key(const fs::path& app_data_dir, const char* env_value) {
    if (env_value && *env_value) return env_value;
    const fs::path file = app_data_dir / kRiotKeyFileName;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return {};
    if (!S_ISREG(st.st_mode)) return {};
    if ((st.st_mode & (S_IRGRP | S_IROTH)) != 0) {
        log::warn(kTarget, "Riot API key file is readable by other users; not using it (chmod 600 it)",
                  {{"path", file.string()}});
        return {};
    }
    std::ifstream in(file, std::ios::binary);
    std::string key;
    std::getline(in, key);
    while (!key.empty() && (key.back() == '\r' || key.back() == ' ' || key.back() == '\t')) key.pop_back();
    while (!key.empty() && (key.front() == ' ' || key.front() == '\t')) key.erase(key.begin());
    return key;
}

}  // namespace tavrix::state
