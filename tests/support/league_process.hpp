#pragma once
// The discovery fixture: a real child process that discovery takes for the League client, and the install
// directory with its lockfile, in a temporary directory, in the POSIX form or under a Wine prefix.
//
//   test::ClientInstall install;                       // <tmp>/League of Legends/lockfile
//   install.write_lockfile(lcu.port(), lcu.password());
//   test::LeagueProcess client({.args = {"--install-directory=" + install.posix_path(), "--region=EUW1"},
//                               .tag = tag});
//   ... probe_league_client({.client_tag = tag}) or tavrix-cli --client-tag TAG ...
//   client.kill();
//
//   test::ClientInstall wine(test::ClientInstall::Wine);   // <tmp>/prefix/drive_c/Riot Games/League of Legends,
//                                                          // <tmp>/prefix/dosdevices/c: -> ../drive_c
//   test::LeagueProcess w({.argv0 = "C:\\Riot Games\\League of Legends\\LeagueClientUx.exe",
//                          .args = {"--install-directory=" + wine.windows_path()}, .tag = tag,
//                          .env = {"WINEPREFIX=" + wine.prefix().string()}});
//
// Every fake client carries TAVRIX_TEST_CLIENT_TAG=tag in its environment: only a probe with that tag sees it, so
// tests in parallel (and the program) never find each other's clients. unique_client_tag() gives a fresh tag.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/files.hpp"

namespace tavrix::test {

std::string unique_client_tag();

struct LeagueProcessOptions {
    std::string argv0 = "LeagueClientUx.exe";
    std::vector<std::string> args = {};
    std::string tag = {};
    // More "NAME=value" entries of its environment (besides PATH, HOME and the tag).
    std::vector<std::string> env = {};
};

class LeagueProcess {
public:
    // Starts the process and waits until its /proc entry shows its own command line.
    explicit LeagueProcess(LeagueProcessOptions options);
    ~LeagueProcess();
    LeagueProcess(const LeagueProcess&) = delete;
    LeagueProcess& operator=(const LeagueProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool running() const { return pid_ > 0; }
    // SIGKILL and wait for it.
    void kill();

private:
    pid_t pid_ = -1;
};

class ClientInstall {
public:
    enum Form { Posix, Wine };
    explicit ClientInstall(Form form = Posix);

    // The install directory on this machine.
    const std::filesystem::path& directory() const { return directory_; }
    std::string posix_path() const { return directory_.string(); }
    // "C:\Riot Games\League of Legends" (Wine form only).
    std::string windows_path() const { return "C:\\Riot Games\\League of Legends"; }
    const std::filesystem::path& prefix() const { return prefix_; }

    // "LeagueClient:{pid}:{port}:{password}:https".
    void write_lockfile(std::uint16_t port, const std::string& password) const;
    void write_lockfile_text(std::string_view text) const;
    void remove_lockfile() const;

private:
    TempDir dir_{"tavrix-lcu-install"};
    std::filesystem::path prefix_;
    std::filesystem::path directory_;
};

}  // namespace tavrix::test
