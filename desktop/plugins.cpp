/*
 * Hands an address to an external program and switches an autostart entry on and off. The address
 * must pass openable_url before a process is spawned, so a refused one starts nothing. The
 * autostart state is the entry file itself: enabling writes it, disabling removes it and the query
 * looks for it, with no copy kept in memory. Failed system calls come back as error text.
 */
#include "desktop/plugins.hpp"

#include <spawn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "base/ascii.hpp"
#include "base/atomic_file.hpp"
#include "base/process.hpp"
#include "logging/log.hpp"

namespace tavrix::desktop {

namespace {
constexpr const char* kPluginsTarget = "tavrix::desktop";
}  // namespace

bool openable_url(std::string_view url) {
    // Unsigned, so that UTF-8 bytes above 0x7f pass; as negative chars they would count as <=
    // 0x20.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    std::size_t colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string scheme = base::ascii_lower(url.substr(0, colon));
    std::string_view rest = url.substr(colon + 1);
    if (scheme == "http" || scheme == "https") return rest.size() > 2 && rest.substr(0, 2) == "//";
    if (scheme == "mailto" || scheme == "tel") return !rest.empty();
    return false;
}

Result<Unit, std::string> open_url(const std::string& url, const std::string& program) {
    if (!openable_url(url)) return Err{"Not allowed to open url " + url};
    std::string arg0 = program;
    std::string arg1 = url;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t pid = 0;
    base::ChildEnvironment env;
    // Returns the error number itself instead of setting errno, hence strerror(rc) below.
    int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, env.data());
    if (rc != 0) return Err{"Failed to open " + url + ": " + std::strerror(rc)};
    // The opener is already running here, so failing to collect it is logged and the call still
    // succeeds.
    if (!base::reap_in_background(pid))
        log::warn(kPluginsTarget, "No thread to collect the opener: it stays a zombie until it is collected later",
                  {{"pid", static_cast<std::int64_t>(pid)}});
    return Unit{};
}

std::string desktop_exec_value(std::string_view path) {
    // Quoted argument: ", `, $ and \ take a backslash; then the value's own escape doubles every backslash and
    // field codes need "%%".
    std::string quoted = "\"";
    // First pass, for the quoted argument: /a$b becomes "/a\$b", with the quotes part of the
    // value.
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string out;
    for (char c : quoted) {
        // Runs over the finished quoted text, so the backslashes added above are doubled too:
        // "/a\$b" ends as "/a\\$b", and a backslash in the path itself ends as four.
        if (c == '\\') out += "\\\\";
        else if (c == '%') out += "%%";
        else out += c;
    }
    return out;
}

std::filesystem::path Autostart::default_entry(std::string_view identifier) {
    std::filesystem::path base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as if it were unset.
    if (xdg && *xdg == '/') base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) base = std::filesystem::path(home) / ".config";
    else base = "/tmp";
    return base / "autostart" / (std::string(identifier) + ".desktop");
}

Result<Unit, std::string> Autostart::enable() const {
    const std::string exe = executable_.string();
    // A line break would end the Exec line early and turn the rest of the path into lines of its
    // own.
    if (exe.find_first_of("\n\r") != std::string::npos) return Err{std::string("The program path cannot be written to an autostart entry")};
    std::error_code ec;
    std::filesystem::create_directories(entry_.parent_path(), ec);
    if (ec) return Err{"Failed to create " + entry_.parent_path().string() + ": " + ec.message()};
    const std::string text = "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Version=1.0\n"
                             "Name=Tavrix\n"
                             "Comment=Tavrix - League of Legends Desktop Analytics Client\n"
                             "Exec=" +
                             desktop_exec_value(exe) +
                             "\n"
                             "Terminal=false\n"
                             "X-GNOME-Autostart-enabled=true\n";
    // what an earlier write cut short by a kill left behind
    base::remove_stale_temp_files(entry_.parent_path(), entry_.filename().string());
    if (const std::error_code err = base::write_file_atomic(entry_, text))
        return Err{"Failed to write " + entry_.string() + ": " + err.message()};
    return Unit{};
}

Result<Unit, std::string> Autostart::disable() const {
    std::error_code ec;
    // Removing a missing file is no error, so disabling twice succeeds.
    std::filesystem::remove(entry_, ec);
    if (ec) return Err{"Failed to remove " + entry_.string() + ": " + ec.message()};
    return Unit{};
}

Result<bool, std::string> Autostart::is_enabled() const {
    std::error_code ec;
    bool exists = std::filesystem::is_regular_file(entry_, ec);
    // A missing entry means autostart is off, which is an answer and not a failure.
    if (ec && ec != std::errc::no_such_file_or_directory) return Err{"Failed to read " + entry_.string() + ": " + ec.message()};
    return exists;
}

}  // namespace tavrix::desktop
