/*
 * Locates the per-user data directory, fills it from a sibling directory of the former identifier,
 * and reads the Riot API key for it. The resolved path is handed to the other functions. Migration
 * has to run before anything else creates the directory, because an existing one ends it at once.
 * Filesystem failures are taken as error codes and end as a return value, a log line or an empty
 * key. An empty key is the signal for the texts at the end, which tell the user how to set one.
 */
#include "state/app_dir.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fd.hpp"
#include "logging/log.hpp"
#include "riot_api/client.hpp"
#include "tavrix/build_config.hpp"

namespace tavrix::state {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kTarget = "tavrix::state";
}

Result<fs::path, std::string> resolve_app_data_dir() {
    fs::path base;
    // A relative value would make the directory depend on the working directory, so it is passed
    // over like an unset or empty one: XDG_DATA_HOME=data with HOME=/home/u gives a base of
    // /home/u/.local/share. Nothing is created here.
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
    // A directory that already exists is no error, so a copy can merge into an existing tree.
    fs::create_directories(to, ec);
    if (ec) return ec;
    fs::directory_iterator it(from, ec);
    if (ec) return ec;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return ec;
        const fs::directory_entry& entry = *it;
        const fs::path target = to / entry.path().filename();
        // The entry itself is examined, not what a link points to, so a linked directory is never
        // descended into and a cycle of links cannot recurse without end. Links go to copy_file,
        // which follows them and reports an error unless a regular file is at the other end.
        const fs::file_status link_status = entry.symlink_status(ec);
        if (ec) return ec;
        if (fs::is_directory(link_status)) {
            if (auto sub = copy_dir_recursive(entry.path(), target)) return sub;
        } else {
            fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing, ec);
            if (ec) return ec;
        }
    }
    // A failed increment turns the iterator into the end iterator, which leaves the loop without
    // entering its body again; this check is what reports that error.
    if (ec) return ec;
    return {};
}

bool migrate_former_dir(const fs::path& app_data_dir) {
    std::error_code ec;
    const fs::file_status own = fs::status(app_data_dir, ec);
    // An existing entry of any type ends the migration, so later starts do not overwrite newer
    // settings with the old ones.
    if (!ec && own.type() != fs::file_type::not_found) return false;
    // "a/b/" names the directory b, whose parent is a
    const fs::path own_path = app_data_dir.has_filename() ? app_data_dir : app_data_dir.parent_path();
    const fs::path parent = own_path.parent_path();
    // A bare name has an empty parent and the root is its own parent; neither has a sibling to
    // look for.
    if (parent.empty() || parent == own_path) return false;
    const fs::path former = parent / build::kFormerIdentifier;
    if (!fs::is_directory(former, ec)) return false;
    log::info(kTarget, "Migrating config from old app data directory",
              {{"old", former.string()}, {"new", app_data_dir.string()}});
    // A failure further into the tree is not retried on the next start, since the directory exists
    // by then and the check at the top returns false.
    if (const auto err = copy_dir_recursive(former, app_data_dir))
        log::warn(kTarget, "Config migration failed, starting fresh: " + err.message());
    return true;
}

std::string resolve_riot_api_key(const fs::path& app_data_dir, const char* env_value) {
    // The variable's value is returned exactly as set; the trimming below applies to the file's
    // line only.
    if (env_value && *env_value) return env_value;
    const fs::path file = app_data_dir / kRiotKeyFileName;
    // One open, never through a link (and never waiting on a pipe); every check is made on what was opened.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // O_NOFOLLOW concerns the last path component, and a link there makes the open fail with
    // ELOOP. A missing file, or a parent that is not a directory, is the ordinary case of no key
    // and stays silent.
    if (fd < 0) {
        if (errno == ELOOP)
            log::warn(kTarget, "Riot API key file is a symbolic link; not using it", {{"path", file.string()}});
        else if (errno != ENOENT && errno != ENOTDIR)  // no file there is no fault
            log::warn(kTarget, std::string("Riot API key file cannot be opened: ") + std::strerror(errno),
                      {{"path", file.string()}});
        return {};
    }
    const base::Fd closer(fd);
    struct stat st {};
    // A directory can be opened for reading too, and O_NONBLOCK lets a pipe open at once, so the
    // type is tested here; these give an empty key without a log line.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return {};
    if (st.st_uid != ::geteuid()) {
        log::warn(kTarget, "Riot API key file is not owned by this user; not using it", {{"path", file.string()}});
        return {};
    }
    // Mode 0640 is refused here and 0620 by the next check, while 0600 and 0400 pass both.
    if ((st.st_mode & (S_IRGRP | S_IROTH)) != 0) {
        log::warn(kTarget, "Riot API key file is readable by other users; not using it (chmod 600 it)",
                  {{"path", file.string()}});
        return {};
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        log::warn(kTarget, "Riot API key file is writable by other users; not using it (chmod 600 it)",
                  {{"path", file.string()}});
        return {};
    }
    // The first line; a key is a few dozen bytes, so a line of 4 KiB holds it. One byte more is read to tell a
    // longer line from a file that ends there.
    constexpr std::size_t kMaxLine = 4096;
    std::string head(kMaxLine + 1, '\0');
    std::size_t got = 0;
    // One read may return fewer bytes than asked for, so reading goes on until the buffer is full
    // or the file ends; a call interrupted by a signal is repeated.
    while (got < head.size()) {
        const ssize_t n = ::read(fd, head.data() + got, head.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            log::warn(kTarget, std::string("Riot API key file cannot be read: ") + std::strerror(errno),
                      {{"path", file.string()}});
            return {};
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    head.resize(got);
    const std::size_t line_end = head.find('\n');
    // A line of exactly 4096 bytes passes, whether a newline or the end of the file follows it.
    // With 4097 bytes and no newline among them, the line is too long and is refused rather than
    // cut.
    if ((line_end == std::string::npos ? got : line_end) > kMaxLine) {
        log::warn(kTarget, "Riot API key file's first line is longer than 4 KiB; not using it", {{"path", file.string()}});
        return {};
    }
    // Without a newline, substr takes all that was read. Trimming also removes the carriage return
    // of a CRLF line end, and a blank first line yields the same empty result as no file.
    std::string key = head.substr(0, line_end);
    while (!key.empty() && (key.back() == '\r' || key.back() == ' ' || key.back() == '\t')) key.pop_back();
    while (!key.empty() && (key.front() == ' ' || key.front() == '\t')) key.erase(key.begin());
    return key;
}

std::string no_riot_key_text(const fs::path& app_data_dir) {
    return std::string(riot::kNoKeyText) + ": set " + kRiotKeyVariable + ", or put the key into the file " +
           kRiotKeyFileName + " (mode 0600) in the data directory " + app_data_dir.string();
}

void warn_no_riot_key(const fs::path& app_data_dir) {
    log::warn(kTarget, no_riot_key_text(app_data_dir) +
                           "; until then every Riot API command answers this error (a key is had from the Riot "
                           "developer portal, https://developer.riotgames.com)");
}

}  // namespace tavrix::state
