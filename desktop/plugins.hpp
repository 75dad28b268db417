#pragma once
// The two system plug-ins: open an address in the system browser, and start with the system (an XDG autostart
// entry, switched only on the page's request).
#include <filesystem>
#include <string>
#include <string_view>

#include "json/result.hpp"

namespace tavrix::desktop {

// http://, https://, mailto: and tel: addresses (scheme in any case), without control characters or blanks.
bool openable_url(std::string_view url);

// Starts `program` with the address as its one argument, without a shell; does not wait for it.
Result<Unit, std::string> open_url(const std::string& url, const std::string& program = "xdg-open");

// The Exec value for a program path, quoted as desktop entries require.
std::string desktop_exec_value(std::string_view path);

class Autostart {
public:
    Autostart(std::filesystem::path entry, std::filesystem::path executable)
        : entry_(std::move(entry)), executable_(std::move(executable)) {}

    // $XDG_CONFIG_HOME/autostart (or ~/.config/autostart) / <identifier>.desktop
    static std::filesystem::path default_entry(std::string_view identifier);

    Result<Unit, std::string> enable() const;
    Result<Unit, std::string> disable() const;
    Result<bool, std::string> is_enabled() const;
    const std::filesystem::path& entry() const { return entry_; }

private:
    std::filesystem::path entry_;
    std::filesystem::path executable_;
};

}  // namespace tavrix::desktop
