/*
 * Compares the built-in version with the one the update server offers, and on request downloads an
 * installer, checks its signature and starts it. The two commands share no state: the address from
 * the check comes back as a parameter and is examined again before it is requested. Both wrap a
 * variant that takes the client and server explicitly. Failures come back as internal errors whose
 * text names the step that failed.
 */
#include "commands/update.hpp"

#include <charconv>
#include <optional>

#include "commands/update_detail.hpp"
#include "http/client.hpp"
#include "state/state.hpp"
#include "tavrix/build_config.hpp"

namespace tavrix::commands {

TAVRIX_JSON_DEFINE(VersionInfo, "VersionInfo", json::required<&VersionInfo::version>("version"),
                   json::required<&VersionInfo::installerExe>("installerExe"))

TAVRIX_JSON_DEFINE(UpdateInfo, "UpdateInfo", json::required<&UpdateInfo::updateAvailable>("updateAvailable"),
                   json::required<&UpdateInfo::latestVersion>("latestVersion"),
                   json::required<&UpdateInfo::downloadUrl>("downloadUrl"),
                   json::required<&UpdateInfo::releaseNotes>("releaseNotes"))

namespace {

// Reads one version number. The sign is stripped by hand because from_chars takes no plus; "+7"
// gives 7, while "++7" fails in the digit loop.
std::optional<std::uint32_t> parse_piece(std::string_view piece) {
    if (piece.starts_with('+')) piece.remove_prefix(1);
    if (piece.empty()) return std::nullopt;
    for (char c : piece)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint32_t value = 0;
    // With only digits left, the remaining failure is overflow: 4294967296 does not fit in 32 bits
    // and is refused rather than wrapped.
    const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (ec != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
    return value;
}

riot::ApiError internal(std::string_view what, std::string_view detail) {
    std::string text(what);
    text += detail;
    return riot::ApiError::internal(std::move(text));
}

}  // namespace

// Cuts pieces off the front at each dot. "1.2" ends with count 2 and "1.2." fails on its empty
// third piece, so neither is a version.
std::optional<Version> parse_version(std::string_view text) {
    std::uint32_t parts[3] = {};
    std::size_t count = 0;
    for (;;) {
        const auto dot = text.find('.');
        // When no dot is left, `dot` is npos and substr takes the whole rest as the last piece.
        const std::string_view piece = text.substr(0, dot);
        if (count == 3) return std::nullopt;
        const auto value = parse_piece(piece);
        if (!value) return std::nullopt;
        parts[count++] = *value;
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    if (count != 3) return std::nullopt;
    return Version{parts[0], parts[1], parts[2]};
}

// Compares numbers, not text, so 1.10.0 is newer than 1.9.0. An unreadable version on either side
// gives false, and no update is offered.
bool is_newer(std::string_view offered, std::string_view current) {
    const auto a = parse_version(offered);
    const auto b = parse_version(current);
    return a && b && *a > *b;
}

std::string_view built_in_version() { return build::kVersion; }

UpdateServer UpdateServer::from_build() { return UpdateServer{build::kUpdateBase, build::kUpdatePublicKey}; }

// A failed request, an unreadable body and a malformed document each end in an error, so a result
// with updateAvailable false means that the document was read.
Task<riot::ApiResult<UpdateInfo>> check_for_update_with(http::HttpClient& client, const UpdateServer& server) {
    auto res = co_await client.get(server.base + "/version.json");
    if (!res) co_return Err{internal("Update check failed: ", res.error())};
    // The status is not examined: an error page fails as a document.
    auto text = res->text();
    if (!text) co_return Err{internal("Failed to parse version info: ", text.error())};
    auto info = json::from_text<VersionInfo>(*text);
    if (!info) co_return Err{internal("Failed to parse version info: ", info.error().to_string())};

    UpdateInfo out;
    // The comparison must come before the next line, which moves the version string out of `info`.
    out.updateAvailable = is_newer(info->version, built_in_version());
    out.latestVersion = std::move(info->version);
    out.downloadUrl = server.base + "/downloads/" + info->installerExe;
    co_return out;
}

// Works in a fixed order: check the address, download, write the file, check the signature, start.
// The start comes last, so an installer without a matching signature is never run.
Task<riot::ApiResult<Unit>> download_and_install_update_with(http::HttpClient& client, rt::Runtime& runtime,
                                                             const UpdateServer& server, std::string download_url) {
    namespace d = update_detail;
    // Refused addresses are never requested.
    auto target = d::resolve_download(server.base, download_url);
    if (!target) co_return Err{riot::ApiError::internal(std::move(target).error())};

    auto request = http::Request::get(target->url);
    // The limit is set on this request alone; the signature request below keeps the client's own
    // limit.
    request.max_body_bytes = server.max_installer_bytes;
    auto res = co_await client.send(std::move(request));
    if (!res) co_return Err{internal("Failed to download update: ", res.error())};
    if (res->status < 200 || res->status > 299)
        co_return Err{internal("Failed to download update: HTTP ", std::to_string(res->status))};
    // A body can break off after a good status line, so a 2xx status alone does not prove that the
    // installer is complete.
    if (res->body_error) co_return Err{internal("Failed to read update bytes: ", *res->body_error)};
    // The bytes stay in memory after the write because the signature is checked over them. The
    // blocking jobs capture by reference, which holds because the coroutine awaits each job before
    // its locals end.
    const std::string installer = std::move(res->body);
    auto written = co_await runtime.run_blocking([&] { return d::write_private(target->file_name, installer); });
    if (!written) co_return Err{internal("Failed to write installer: ", written.error())};
    const std::filesystem::path file = *written;

    // The detached signature beside the installer; anything short of a match removes the file.
    std::optional<std::string> refusal;
    // Each failed branch fills `refusal` instead of returning, so that the one block below removes
    // the file for all of them.
    auto sig = co_await client.get(target->signature_url);
    if (!sig) {
        refusal = "the signature could not be downloaded: " + sig.error();
    } else if (sig->status < 200 || sig->status > 299) {
        refusal = "the installer is not signed (HTTP " + std::to_string(sig->status) + ")";
    } else if (sig->body_error) {
        refusal = "the signature could not be downloaded: " + *sig->body_error;
    } else {
        auto ok = co_await runtime.run_blocking(
            [&] { return d::verify_signature(server.public_key, installer, sig->body); });
        if (!ok) refusal = ok.error();
    }
    if (refusal) {
        // The removal is awaited before the error is returned, so the caller sees the refusal only
        // once the removal has been attempted.
        co_await runtime.run_blocking([&] { d::remove_private(file); });
        co_return Err{internal("Installer signature check failed: ", *refusal)};
    }

    auto started = co_await runtime.run_blocking([&] { return d::launch_detached(file); });
    if (!started) co_return Err{internal("Failed to launch installer: ", started.error())};
    co_return Unit{};
}

Task<riot::ApiResult<UpdateInfo>> check_for_update(state::AppState& state) {
    co_return co_await check_for_update_with(*state.update_client, UpdateServer::from_build());
}

Task<riot::ApiResult<Unit>> download_and_install_update(state::AppState& state, rt::Runtime& runtime,
                                                        std::string downloadUrl) {
    co_return co_await download_and_install_update_with(*state.update_client, runtime, UpdateServer::from_build(),
                                                        std::move(downloadUrl));
}

}  // namespace tavrix::commands
