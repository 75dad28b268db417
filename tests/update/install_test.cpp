// download_and_install_update against a fake update server: refused addresses, failed downloads, refused
// signatures and a good installer that is started.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "commands/update.hpp"
#include "base/base64.hpp"
#include "state/state.hpp"
#include "stalling_server.hpp"
#include "test_key.hpp"
#include "update_support.hpp"
#include "support/files.hpp"

using tavrix::test::read_file;

namespace tavrix::test {
namespace {

class InstallUpdateTest : public UpdateServerTest {
protected:
    void SetUp() override {
        UpdateServerTest::SetUp();
        // The marker sits beside the temporary directory, not in it, so entries() lists only what
        // the update code wrote. A directory /tmp/tavrix-update-test-AbC123 gives
        // /tmp/tavrix-update-test-AbC123.marker.
        marker = tmp.path().parent_path() / (tmp.path().filename().string() + ".marker");
        ::setenv("TAVRIX_TEST_MARKER", marker.c_str(), 1);
        installer = read_file(TAVRIX_MARKER_INSTALLER);
        // Later tests rely on this size: one sends only the first 100 bytes as a cut transfer,
        // another uses a client limited to 1000 bytes and needs the installer to exceed it.
        ASSERT_GT(installer.size(), 1000u);
        server_info = commands::UpdateServer{build::kUpdateBase, key.public_key()};
    }
    void TearDown() override {
        ::unsetenv("TAVRIX_TEST_MARKER");
        std::error_code ec;
        // Tests that expect a refusal leave no marker; the error_code form keeps its absence from
        // throwing.
        std::filesystem::remove(marker, ec);
    }

    // Serves `body` at path and `signature` (or the given reply) at path + ".sig".
    void serve(const std::string& path, const std::string& body, std::optional<Reply> signature) {
        server.route(update_host(), path, {Reply::status(200, body).header("Content-Type", "application/octet-stream")});
        // With no signature the .sig path gets no route, which the unsigned case sees as HTTP 404.
        if (signature) server.route(update_host(), path + ".sig", {*signature});
    }
    Reply signed_by(const TestSigningKey& k, const std::string& body) { return Reply::status(200, k.sign(body)); }

    // Passes server_info explicitly, so the check uses the test's key instead of the one compiled
    // into the build.
    riot::ApiResult<Unit> install(const std::string& url) {
        return runtime.block_on(commands::download_and_install_update_with(*client, runtime, server_info, url));
    }

    // Waits for the stand-in installer's report.
    std::optional<std::string> wait_for_marker(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (std::filesystem::exists(marker)) return read_file(marker);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }
    std::vector<std::string> request_paths() const {
        std::vector<std::string> out;
        for (const auto& r : server.requests()) out.push_back(r.target);
        return out;
    }

    ScopedTmpdir tmp;
    std::filesystem::path marker;
    std::string installer;
    TestSigningKey key;
    commands::UpdateServer server_info;
};

TEST_F(InstallUpdateTest, GoodInstallerIsWrittenPrivatelyAndStartedDetached) {
    const std::string path = "/downloads/Tavrix_0.14.0.exe";
    serve(path, installer, signed_by(key, installer));

    // A descriptor without close-on-exec must not reach the installer either.
    const int held = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(held, 3);
    // Nor the program's secrets.
    ::setenv("TAVRIX_RIOT_API_KEY", "RGAPI-00000000-0000-0000-0000-000000000000", 1);
    auto r = install(update_url(path));
    ::unsetenv("TAVRIX_RIOT_API_KEY");
    ::close(held);
    ASSERT_TRUE(r) << r.error().to_string();

    const auto report = wait_for_marker();
    ASSERT_TRUE(report) << "the installer was not started";
    EXPECT_NE(report->find("argc=1\n"), std::string::npos) << *report;
    EXPECT_NE(report->find("fd0=/dev/null\nfd1=/dev/null\nfd2=/dev/null\n"), std::string::npos) << *report;
    // An empty list means that neither the held descriptor nor a socket of the client or server in
    // this process was passed on.
    EXPECT_NE(report->find("other_fds=\n"), std::string::npos) << *report;
    // A session of its own separates the installer from the session of the program that started
    // it.
    EXPECT_NE(report->find("own_session=yes\n"), std::string::npos) << *report;
    EXPECT_NE(report->find("riot_key=withheld\n"), std::string::npos) << *report;

    // One fresh private directory holding the verified bytes under the address's file name.
    const auto entries = tmp.entries();
    // entries() is recursive and sorted: the directory is one entry and the file in it the second.
    // The directory's name is a prefix of the file's relative path, so it sorts first.
    ASSERT_EQ(entries.size(), 2u);
    const auto dir = tmp.path() / entries[0];
    EXPECT_TRUE(entries[0].starts_with("tavrix-update-")) << entries[0];
    EXPECT_EQ(entries[1], entries[0] + "/Tavrix_0.14.0.exe");
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    // The mask drops the file type bits, leaving rwx for the owner and nothing for group or
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(read_file(tmp.path() / entries[1]), installer);
    EXPECT_NE(report->find("argv0=" + (tmp.path() / entries[1]).string() + "\n"), std::string::npos) << *report;

    // The order matters as well as the count: the installer is fetched first, its signature
    // second, each once.
    EXPECT_EQ(request_paths(), (std::vector<std::string>{path, path + ".sig"}));
}

TEST_F(InstallUpdateTest, FileNameComesFromTheLastSegmentOfTheParsedPath) {
    struct Case {
        std::string url_path;     // as the page hands it over
        std::string served_path;  // as it reaches the server
        std::string file;
    };
    // In the first case the spaces travel as %20 but come back as spaces in the file name. The
    // second path ends in a slash, so its last segment is empty. In the third, the last segment
    // would decode to a/../evil, which holds separators. Both of those fall back to
    // tavrix-update.exe.
    const Case cases[] = {
        {"/downloads/Tavrix Setup 0.14.0.exe", "/downloads/Tavrix%20Setup%200.14.0.exe", "Tavrix Setup 0.14.0.exe"},
        {"/downloads/", "/downloads/", "tavrix-update.exe"},
        {"/downloads/a%2F..%2Fevil", "/downloads/a%2F..%2Fevil", "tavrix-update.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url_path);
        server.clear_routes();
        // A marker left by the previous case would end the wait below at once, even if this
        // installer never ran.
        std::filesystem::remove(marker);
        // Without this the second case would find four entries instead of two.
        for (const auto& e : std::filesystem::directory_iterator(tmp.path())) std::filesystem::remove_all(e.path());
        serve(c.served_path, installer, signed_by(key, installer));

        auto r = install(update_url(c.url_path));
        ASSERT_TRUE(r) << r.error().to_string();
        // Waiting here also keeps a slow installer from writing its marker after the next case has
        // removed the old one.
        ASSERT_TRUE(wait_for_marker());
        const auto entries = tmp.entries();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(std::filesystem::path(entries[1]).filename().string(), c.file);
    }
}

TEST_F(InstallUpdateTest, RefusedAddressesMakeNoRequestAndNoFile) {
    const std::string base = build::kUpdateBase;
    const std::string host = update_host();
    // In order: a host that merely begins with the right name, the right name as user info before
    // another host, another port, plain http, dot segments written plainly and percent-encoded,
    // paths outside /downloads/ (one lacking only the slash), a foreign host, a file address, a
    // bare path and an empty string. All must give the same error.
    const std::string urls[] = {
        "https://" + host + ".evil/downloads/Tavrix.exe",
        "https://" + host + "@evil.example/downloads/Tavrix.exe",
        "https://" + host + ":8443/downloads/Tavrix.exe",
        "http://" + host + "/downloads/Tavrix.exe",
        base + "/downloads/../Tavrix.exe",
        base + "/downloads/sub/../../etc/Tavrix.exe",
        base + "/downloads/%2e%2e/Tavrix.exe",
        base + "/downloads/.%2E/Tavrix.exe",
        base + "/Tavrix.exe",
        base + "/downloadsTavrix.exe",
        "https://evil.example/downloads/Tavrix.exe",
        "file:///downloads/Tavrix.exe",
        "/downloads/Tavrix.exe",
        "",
    };
    server.route("", "/downloads/Tavrix.exe", {Reply::status(200, installer)});
    for (const auto& url : urls) {
        SCOPED_TRACE(url);
        auto r = install(url);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().to_string(),
                  "Internal error: Refused update address outside the update server's downloads");
    }
    EXPECT_EQ(server.connections(), 0u);
    EXPECT_EQ(server.request_count(), 0u);
    EXPECT_TRUE(tmp.entries().empty());
    EXPECT_FALSE(wait_for_marker(std::chrono::milliseconds(200)));

    // The client would have reached this server for any of them: a foreign host is counted here.
    (void)runtime.block_on(client->get("https://evil.example:8443/downloads/Tavrix.exe"));
    // The count going from 0 to 1 shows that the zero above comes from the refusal and not from a
    // server that misses foreign hosts.
    EXPECT_EQ(server.connections(), 1u);
}

TEST_F(InstallUpdateTest, FailedDownloadsWriteNothing) {
    const std::string path = "/downloads/Tavrix_0.14.0.exe";
    struct Case {
        const char* name;
        Reply reply;
        std::string text;
        // When true, text is only the fixed start of the message; the rest is the transport's own
        // wording, which must be present but is not compared.
        bool prefix;
    };
    // The redirect is reported as HTTP 302 and not followed. The last two cases differ in the
    // stage reached: without an answer the download fails, while a 200 whose body is cut fails
    // reading the bytes.
    const Case cases[] = {
        {"not found", Reply::status(404, "<html>missing</html>"), "Internal error: Failed to download update: HTTP 404", false},
        {"server error", Reply::status(500, "oops"), "Internal error: Failed to download update: HTTP 500", false},
        {"redirect", Reply::status(302).header("Location", "https://evil.example/x.exe"),
         "Internal error: Failed to download update: HTTP 302", false},
        {"no answer", Reply::dropped(), "Internal error: Failed to download update: ", true},
        {"cut body", Reply::status(200, installer).cut(), "Internal error: Failed to read update bytes: ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clear_routes();
        server.clear_requests();
        server.route(update_host(), path, {c.reply});
        // A valid signature is on offer each time, so the failure can only come from the
        // installer's own download.
        server.route(update_host(), path + ".sig", {signed_by(key, installer)});
        auto r = install(update_url(path));
        ASSERT_FALSE(r);
        const std::string text = r.error().to_string();
        if (c.prefix) {
            EXPECT_TRUE(text.starts_with(c.text)) << text;
            EXPECT_GT(text.size(), c.text.size());
        } else {
            EXPECT_EQ(text, c.text);
        }
        const auto paths = request_paths();
        // Counts only the .sig requests instead of comparing the whole list, since a dropped
        // connection may make the client repeat the installer request.
        EXPECT_EQ(std::count(paths.begin(), paths.end(), path + ".sig"), 0) << "the signature was fetched";
        EXPECT_TRUE(tmp.entries().empty());
    }
    EXPECT_FALSE(wait_for_marker(std::chrono::milliseconds(200)));
}

TEST_F(InstallUpdateTest, TheInstallerHasABodyBoundOfItsOwn) {
    const std::string path = "/downloads/Tavrix_0.14.0.exe";
    serve(path, installer, signed_by(key, installer));
    // a client whose answers may not pass 1000 bytes still takes the larger installer
    http::ClientOptions small;
    small.max_body_bytes = 1000;
    auto options = server.client_options(small);
    // An entry with empty host and port matches every connection, so this client also reaches only
    // the fake server.
    options.connect_to.push_back("::127.0.0.1:" + std::to_string(server.port()));
    auto bounded = http::HttpClient::create(options);
    ASSERT_TRUE(bounded);
    // 512u << 20 is 536870912 bytes, or 512 MiB.
    EXPECT_EQ(commands::kMaxInstallerBytes, 512u << 20);
    EXPECT_EQ(commands::UpdateServer::from_build().max_installer_bytes, commands::kMaxInstallerBytes);
    {
        commands::UpdateServer tight = server_info;
        // One byte below the real size must fail and, in the next block, the exact size must pass:
        // the bound is inclusive. Both blocks use the 1000-byte client, so the limit named in the
        // error is the installer's own.
        tight.max_installer_bytes = installer.size() - 1;
        auto r = runtime.block_on(commands::download_and_install_update_with(**bounded, runtime, tight, update_url(path)));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().to_string(), "Internal error: Failed to read update bytes: answer larger than " +
                                             std::to_string(installer.size() - 1) + " bytes");
        EXPECT_TRUE(tmp.entries().empty());
    }
    {
        commands::UpdateServer exact = server_info;
        exact.max_installer_bytes = installer.size();
        auto r = runtime.block_on(commands::download_and_install_update_with(**bounded, runtime, exact, update_url(path)));
        ASSERT_TRUE(r) << r.error().to_string();
        EXPECT_TRUE(wait_for_marker().has_value());
    }
}

TEST_F(InstallUpdateTest, TimeLimitEndsASlowDownload) {
    auto slow_client = client_with_timeout(std::chrono::milliseconds(500));
    ASSERT_TRUE(slow_client);
    const std::string path = "/downloads/Tavrix_0.14.0.exe";
    // The answer starts after 2 seconds and the client gives up after 500 ms, before any status
    // arrives. That is why the error speaks of the download and not of reading the bytes.
    server.route(update_host(), path, {Reply::status(200, installer).after(std::chrono::seconds(2))});
    auto r = runtime.block_on(
        commands::download_and_install_update_with(*slow_client, runtime, server_info, update_url(path)));
    ASSERT_FALSE(r);
    const std::string text = r.error().to_string();
    // Only the start is compared, because the message goes on with the elapsed time.
    EXPECT_TRUE(text.starts_with("Internal error: Failed to download update: Operation timed out after ")) << text;
    EXPECT_TRUE(tmp.entries().empty());
}

TEST_F(InstallUpdateTest, TimeLimitDuringTheTransferFailsReadingTheBytes) {
    // The status and headers arrive, then the body stops short of its announced length.
    StallingServer stalling("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                            std::to_string(installer.size()) + "\r\n\r\n" + installer.substr(0, 100));
    http::ClientOptions options;
    options.timeout = std::chrono::milliseconds(500);
    // Sends every connection to the stalling server in place of the fixture's fake one.
    options.connect_to = {"::127.0.0.1:" + std::to_string(stalling.port())};
    options.extra_ca_file = test_certificate().ca_file;
    auto limited = http::HttpClient::create(options);
    ASSERT_TRUE(limited);
    const std::string path = "/downloads/Tavrix_0.14.0.exe";
    auto r = runtime.block_on(
        commands::download_and_install_update_with(**limited, runtime, server_info, update_url(path)));
    ASSERT_FALSE(r);
    const std::string text = r.error().to_string();
    EXPECT_TRUE(text.starts_with("Internal error: Failed to read update bytes: Operation timed out after ")) << text;
    // A single request means the signature was not asked for after the broken transfer.
    EXPECT_EQ(stalling.requests(), 1);
    EXPECT_TRUE(tmp.entries().empty());
    EXPECT_FALSE(wait_for_marker(std::chrono::milliseconds(200)));
}

TEST_F(InstallUpdateTest, UnverifiedInstallersAreDeletedAndNeverStarted) {
    const std::string path = "/downloads/Tavrix_0.14.0.exe";
    std::string tampered = installer;
    // Flips one bit in the middle and keeps the length, so only the signature check can tell this
    // body from the good one.
    tampered[tampered.size() / 2] = static_cast<char>(tampered[tampered.size() / 2] ^ 0x20);
    const TestSigningKey stranger;
    struct Case {
        const char* name;
        std::string body;
        std::optional<Reply> signature;
        std::string text;
        bool prefix;
    };
    const std::string refused = "Internal error: Installer signature check failed: ";
    // The cases cover a signature that does not match, one that is refused with an HTTP status,
    // one that fails in transit and one of the wrong length: 64 raw bytes become 88 characters in
    // base64. Each has its own text after the common start.
    const Case cases[] = {
        {"tampered", tampered, signed_by(key, installer), refused + "the signature does not match the installer", false},
        {"signed by another key", installer, signed_by(stranger, installer),
         refused + "the signature does not match the installer", false},
        {"unsigned", installer, std::nullopt, refused + "the installer is not signed (HTTP 404)", false},
        {"signature is an error page", installer, Reply::status(403, "forbidden"),
         refused + "the installer is not signed (HTTP 403)", false},
        {"signature cut short", installer, Reply::status(200, key.sign(installer)).cut(),
         refused + "the signature could not be downloaded: ", true},
        {"signature unanswered", installer, Reply::dropped(), refused + "the signature could not be downloaded: ", true},
        {"signature as text", installer, Reply::status(200, base::base64_encode(key.sign(installer))),
         refused + "the signature is not 64 bytes", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clear_routes();
        server.clear_requests();
        serve(path, c.body, c.signature);
        auto r = install(update_url(path));
        ASSERT_FALSE(r);
        const std::string text = r.error().to_string();
        if (c.prefix) {
            EXPECT_TRUE(text.starts_with(c.text)) << text;
            EXPECT_GT(text.size(), c.text.size());
        } else {
            EXPECT_EQ(text, c.text);
        }
        // (the HTTP client may send a request once more when a kept-alive connection closes unanswered)
        auto paths = request_paths();
        // Collapses neighbouring repeats, so path, .sig, .sig becomes path, .sig; the order of the
        // two stages is still checked.
        paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
        EXPECT_EQ(paths, (std::vector<std::string>{path, path + ".sig"}));
        EXPECT_TRUE(tmp.entries().empty()) << "the refused installer was left on disk";
    }
    // One wait after the loop covers every case, since no case removes the marker and an earlier
    // start would still show.
    EXPECT_FALSE(wait_for_marker(std::chrono::milliseconds(300))) << "a refused installer was started";
}

TEST_F(InstallUpdateTest, TheCommandChecksWithTheBuildsKeyOnly) {
    // An installer signed by a key made here is refused by the shipped command, whatever key the build has.
    const std::string path = "/downloads/Tavrix_0.14.0.exe";
    serve(path, installer, signed_by(key, installer));
    state::AppState state(std::filesystem::path("/nonexistent/tavrix-test"), state::AppConfig{});
    // Gives the command the fixture's client, so its requests reach the fake server while the key
    // still comes from the build.
    state.update_client = client;
    auto r = runtime.block_on(commands::download_and_install_update(state, runtime, update_url(path)));
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().to_string().starts_with("Internal error: Installer signature check failed: "))
        << r.error().to_string();
    EXPECT_TRUE(tmp.entries().empty());
    EXPECT_FALSE(wait_for_marker(std::chrono::milliseconds(300)));
}

TEST_F(InstallUpdateTest, InstallerThatCannotStartStaysOnDisk) {
    const std::string path = "/downloads/Tavrix_0.14.0.exe";
    // Signed correctly, so the signature check passes and the failure comes from starting the
    // file. The system's reason for refusing to execute it must reach the caller.
    const std::string junk = "this is not a program\n";
    serve(path, junk, signed_by(key, junk));
    auto r = install(update_url(path));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(), "Internal error: Failed to launch installer: Exec format error");
    const auto entries = tmp.entries();
    // Unlike a file that fails the signature check, a verified one is kept when only the start
    // fails.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(read_file(tmp.path() / entries[1]), junk);
}

TEST_F(InstallUpdateTest, UnwritableTemporaryDirectoryFailsBeforeTheSignature) {
    const std::string path = "/downloads/Tavrix_0.14.0.exe";
    serve(path, installer, signed_by(key, installer));
    // A path below a regular file cannot be created, which yields Not a directory whatever rights
    // the test runs with, even as root.
    const auto not_a_dir = tmp.path() / "plain-file";
    std::ofstream(not_a_dir) << "x";
    ::setenv("TMPDIR", not_a_dir.c_str(), 1);
    auto r = install(update_url(path));
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    ASSERT_FALSE(r);
    const std::string text = r.error().to_string();
    EXPECT_EQ(text, "Internal error: Failed to write installer: Not a directory");
    // The installer was already downloaded, but the signature was not requested: writing to disk
    // comes between the two requests.
    EXPECT_EQ(request_paths(), std::vector<std::string>{path});
    // The only entry is the file this test made itself.
    EXPECT_EQ(tmp.entries(), std::vector<std::string>{"plain-file"});
}

}  // namespace
}  // namespace tavrix::test
