#pragma once
// The steps of the installer download: the address check, the signature check and the detached start.
#include <filesystem>
#include <string>
#include <string_view>

#include "json/result.hpp"

namespace tavrix::commands::update_detail {

// The fallback name when the address names no plain file.
inline constexpr std::string_view kFallbackInstallerName = "tavrix-update.exe";

struct DownloadTarget {
    std::string url;            // normalised, without user info or fragment
    std::string signature_url;  // the same with ".sig" appended to its path
    std::string file_name;
};

// Accepts `url` only when, parsed and normalised, it has the origin of `base` (scheme, host, port) and a path
// that begins with "/downloads/". The error is the refusal text.
Result<DownloadTarget, std::string> resolve_download(std::string_view base, std::string_view url);

// The decoded last segment of a normalised (percent-encoded) path when it is a plain file name made of
// [A-Za-z0-9._ -] and not "." or ".."; otherwise the fallback name.
std::string installer_file_name(std::string_view encoded_path);

// Checks a detached Ed25519 signature (64 raw bytes) of `data`. The error says why it failed.
Result<Unit, std::string> verify_signature(std::string_view public_key_base64, std::string_view data,
                                           std::string_view signature);

// Writes `bytes` as `name` (mode 0700) into a fresh private directory below the system's temporary directory.
// The error is the system's message; nothing is left behind on failure.
Result<std::filesystem::path, std::string> write_private(std::string_view name, std::string_view bytes);
// Removes a file written by write_private and its directory.
void remove_private(const std::filesystem::path& file);

// Starts `program` without a shell and without arguments, in a session of its own, its standard streams on
// /dev/null and no other descriptor inherited; nothing waits for it. The error is the system's message.
Result<Unit, std::string> launch_detached(const std::filesystem::path& program);

}  // namespace tavrix::commands::update_detail
